#pragma once
// One key press as the views see it: the character it types (Unicode, 0
// for none), a virtual key for the keys that type nothing, and the
// modifiers held. The virtual keys and modifiers have the values of the
// VST 3 key codes (Steinberg's VirtualKeyCodes and KeyModifier), so a key
// that a host hands over through IPlugView::onKeyDown needs no table.

#include <cstdint>

namespace VSTGUI {

enum VstVirtualKey : unsigned char {
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER, // the keypad's Enter
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
    VKEY_HELP,
    VKEY_NUMPAD0,
    VKEY_NUMPAD9 = VKEY_NUMPAD0 + 9,
    VKEY_MULTIPLY,
    VKEY_ADD,
    VKEY_SEPARATOR,
    VKEY_SUBTRACT,
    VKEY_DECIMAL,
    VKEY_DIVIDE,
};

enum VstModifierKey : unsigned char {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2, // Ctrl on Windows and Linux
    MODIFIER_CONTROL = 1 << 3,
};

struct VstKeyCode {
    int32_t character {0};
    unsigned char virt {0};
    unsigned char modifier {0};

    bool isVirtual(VstVirtualKey key) const { return virt == key; }
    bool hasModifier(VstModifierKey m) const { return (modifier & m) != 0; }
    constexpr bool operator==(const VstKeyCode&) const = default;
};

// What a view answers to a key: used, or left for someone else (the host).
inline constexpr int32_t kKeyUsed = 1;
inline constexpr int32_t kKeyNotUsed = -1;

} // namespace VSTGUI
