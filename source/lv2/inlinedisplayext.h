#pragma once
// Ardour's inline-display extension for LV2, declared here from its published
// description (no installed package carries a header for it). A plug-in that
// offers it hands the host a render callback through extension_data; the host
// calls it on its user-interface thread with the space it has (the mixer
// strip's width and the most height it grants) and shows the returned image.
// The host may in turn offer a feature through which run() asks it to call
// render again soon.
//
// The structs must keep exactly this layout: the host reads them as C.

#include <lv2/core/lv2.h>

#include <cstdint>

namespace qz::lv2 {

inline constexpr const char* kInlineDisplayPrefix = "http://harrisonconsoles.com/lv2/inlinedisplay#";
// extension_data: the plug-in's render interface.
inline constexpr const char* kInlineDisplayInterfaceUri = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
// Feature: the host's redraw request.
inline constexpr const char* kInlineDisplayQueueDrawUri = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

extern "C" {

// An image owned by the plug-in: 32-bit pixels, alpha in the top byte,
// colours premultiplied by alpha, native byte order (what cairo's ARGB32
// image surface holds); rows `stride` bytes apart. The memory stays valid
// from the first render until the instance is cleaned up, or until the next
// render replaces it.
struct InlineDisplayImage {
    unsigned char* data;
    int width;
    int height;
    int stride;
};

// What extension_data returns. render is called outside the audio thread;
// maxWidth and maxHeight bound the image's size. Null means nothing to show.
struct InlineDisplayInterface {
    InlineDisplayImage* (*render)(LV2_Handle instance, uint32_t maxWidth, uint32_t maxHeight);
};

// The feature's data: run() may call queueDraw(handle) to have render called
// again later; the call itself is real-time safe.
struct InlineDisplayQueueDraw {
    void* handle;
    void (*queueDraw)(void* handle);
};

} // extern "C"

} // namespace qz::lv2
