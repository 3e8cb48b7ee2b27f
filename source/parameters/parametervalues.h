#pragma once
// ParameterValues: the processor's current settings and the body of the
// 60-byte component state record. Plain data; the state reader and writer
// speak to the host's stream through the SDK but this header names no SDK
// type beyond a forward declaration, so the engine can include it.

#include <cstdint>

namespace Steinberg {
class IBStream;
}

namespace qz {

struct ParameterValues {
    double attack = 0.5;
    double release = 0.5;
    double threshold = 0.5;
    double ratio = 0.5;
    double outputGain = 0.5;
    int32_t softKnee = 0;
    bool lookAhead = false;
    bool bypass = false;
    // Settings added after the first release, saved after its 60-byte record.
    bool sidechain = false; // External: the detector hears the key
    double mix = 1.0;       // normalized: the compressed share, 1 = 100 %

    // Stores the value of an incoming parameter point: ids 0 to 4 as
    // received, Soft Knee truncated towards zero, Look Ahead, Bypass and
    // Sidechain as value > 0.5, Mix as received. Meters and unknown ids
    // store nothing.
    void store(uint32_t id, double value);
    // The normalized value of a setting, the other way: ids 0 to 4 as held,
    // Soft Knee as a number, Look Ahead and Bypass as 0 or 1. Meters and
    // unknown ids give 0.
    double normalized(uint32_t id) const;

    // The settings the engine derives from: every normalized value limited to
    // [0, 1], not-a-number replaced by the parameter's default. Soft Knee stays
    // as held (only 1 selects the soft knee). The record itself keeps what it
    // holds, bit for bit.
    ParameterValues limited() const;

    // State record, little-endian from the stream's position: the first
    // release's 60 bytes, then the extension (a tagged version word and the
    // settings added since, kStateExtensionSize bytes). Results are VST 3
    // result codes: 0 (kResultOk) or 1 (kResultFalse). readState needs the
    // 60 bytes and changes the record only when it has them; without a
    // complete extension after them (a record of an earlier release) the
    // added settings take their defaults, and the stream is left right after
    // the 60 bytes.
    int32_t writeState(Steinberg::IBStream* stream) const;
    int32_t readState(Steinberg::IBStream* stream);

    bool operator==(const ParameterValues&) const = default;
};

inline constexpr int32_t kStateRecordSize = 60;
// The extension: a 32-bit word, "qz" in its high half and the extension's
// version in its low half, then Sidechain (32-bit integer, 1 External) and
// Mix (64-bit float, normalized). A later version appends to this.
inline constexpr uint32_t kStateExtensionTag = 0x717A0000u;
inline constexpr uint32_t kStateExtensionVersion = 1;
inline constexpr int32_t kStateExtensionSize = 16;
inline constexpr int32_t kStateSize = kStateRecordSize + kStateExtensionSize;

} // namespace qz
