#pragma once
// The LV2 edition's own URIs. A plug-in's never changes once released:
// hosts store it in their sessions. Everything the bundle names lives under
// the stereo plug-in's URI, one colon-separated part further.

namespace qz::lv2 {

// The stereo plug-in (the first edition's).
inline constexpr const char* kPluginUri = "urn:quazelsoft:qz-hv2r";
// The mono plug-in, in the same bundle and module.
inline constexpr const char* kMonoPluginUri = "urn:quazelsoft:qz-hv2r:mono";
// The editor as an LV2 UI (ui:X11UI), for both plug-ins.
inline constexpr const char* kUiUri = "urn:quazelsoft:qz-hv2r:ui";
// The product, which names the vendor.
inline constexpr const char* kProjectUri = "urn:quazelsoft:qz-hv2r:project";
// The state property under which the state record is saved (both plug-ins).
inline constexpr const char* kStatePropertyUri = "urn:quazelsoft:qz-hv2r:state";

inline constexpr const char* kBundleName = "qz-hv2r.lv2";
inline constexpr const char* kBinaryName = "qz-hv2r.so";
// The UI is a module of its own: hosts may run it apart from the plug-in.
inline constexpr const char* kUiBinaryName = "qz-hv2r-ui.so";
inline constexpr const char* kDataFileName = "qz-hv2r.ttl";
// The factory presets, generated from the same table as the VST 3 ones.
inline constexpr const char* kPresetsFileName = "presets.ttl";

} // namespace qz::lv2
