#pragma once
// X11 key events as the views see them: which keysym a key press stands for
// (the server's keyboard mapping with Shift, Caps Lock and Num Lock, as the
// core protocol defines for the first group) and what that keysym types or
// is as a VstKeyCode.

#include "../../lib/vstkeycode.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace VSTGUI {

// What keysym means with the X modifier state (Shift, Control, Mod1 = Alt):
// a character, a virtual key, or nothing (both zero).
VstKeyCode keyCodeFromKeysym(uint32_t keysym, uint16_t state);

class X11KeyboardMap {
public:
    // The keysym of the key with keycode under the modifier state; 0 when
    // the key has none. Reads the mapping from the server on first use.
    uint32_t keysym(xcb_connection_t* connection, xcb_keycode_t keycode, uint16_t state);
    // The server's mapping changed (MappingNotify).
    void invalidate() { loaded_ = false; }

private:
    bool load(xcb_connection_t* connection);

    bool loaded_ {false};
    xcb_keycode_t minKeycode_ {0};
    uint8_t perKeycode_ {0};
    std::vector<xcb_keysym_t> keysyms_;
    uint16_t numLockMask_ {0};
};

} // namespace VSTGUI
