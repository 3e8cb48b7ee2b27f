/*
 * Turns an X11 key press into what the views receive. X11KeyboardMap copies the server's
 * keycode-to-keysym table on first use, and again after invalidate(), and notes which modifier bit
 * carries Num Lock. It then picks between the first two keysyms of a keycode's row by Shift, Caps
 * Lock and Num Lock. keyCodeFromKeysym maps the chosen keysym, with the modifier state, to a
 * virtual key or a character; keysym 0 yields an empty key code.
 */
#include "x11keys.h"

#include <cstdlib>
#include <memory>

namespace VSTGUI {

namespace {

constexpr xcb_keysym_t kNoSymbol = 0;
constexpr xcb_keysym_t kNumLock = 0xff7f;

// Used only to decide whether Num Lock swaps the two levels in keysym().
bool isKeypad(xcb_keysym_t k) { return k >= 0xff80 && k <= 0xffbd; }

// Latin-1 letters that have a case.
bool isLower(xcb_keysym_t k) { return (k >= 'a' && k <= 'z') || (k >= 0xdf && k <= 0xff && k != 0xf7); }
bool isUpper(xcb_keysym_t k) { return (k >= 'A' && k <= 'Z') || (k >= 0xc0 && k <= 0xde && k != 0xd7); }
// Only lowercase letters move down by 0x20, e.g. 'a' (0x61) becomes 'A' (0x41); two lowercase
// letters are excluded and, like non-letters, come back unchanged.
xcb_keysym_t toUpper(xcb_keysym_t k) { return isLower(k) && k != 0xdf && k != 0xff ? k - 0x20 : k; }
xcb_keysym_t toLower(xcb_keysym_t k) { return isUpper(k) ? k + 0x20 : k; }

template <typename T>
struct FreeDeleter {
    // xcb replies are allocated with malloc and released with free; owning them this way frees
    // them on every early return.
    void operator()(T* p) const { std::free(p); }
};

} // namespace

// Modifiers are set before the switch, so every return carries them; Control maps to
// MODIFIER_COMMAND and Mod1 to MODIFIER_ALTERNATE.
VstKeyCode keyCodeFromKeysym(uint32_t keysym, uint16_t state) {
    VstKeyCode key;
    if (state & XCB_MOD_MASK_SHIFT)
        key.modifier |= MODIFIER_SHIFT;
    if (state & XCB_MOD_MASK_CONTROL)
        key.modifier |= MODIFIER_COMMAND;
    if (state & XCB_MOD_MASK_1)
        key.modifier |= MODIFIER_ALTERNATE;
    switch (keysym) {
    case 0xff08: key.virt = VKEY_BACK; return key;
    case 0xff09:
    case 0xfe20: key.virt = VKEY_TAB; return key; // Tab, ISO_Left_Tab
    case 0xff0b: key.virt = VKEY_CLEAR; return key;
    case 0xff0d: key.virt = VKEY_RETURN; return key;
    case 0xff13: key.virt = VKEY_PAUSE; return key;
    case 0xff1b: key.virt = VKEY_ESCAPE; return key;
    case 0xff50:
    case 0xff95: key.virt = VKEY_HOME; return key;
    case 0xff51:
    case 0xff96: key.virt = VKEY_LEFT; return key;
    case 0xff52:
    case 0xff97: key.virt = VKEY_UP; return key;
    case 0xff53:
    case 0xff98: key.virt = VKEY_RIGHT; return key;
    case 0xff54:
    case 0xff99: key.virt = VKEY_DOWN; return key;
    case 0xff55:
    case 0xff9a: key.virt = VKEY_PAGEUP; return key;
    case 0xff56:
    case 0xff9b: key.virt = VKEY_PAGEDOWN; return key;
    case 0xff57:
    case 0xff9c: key.virt = VKEY_END; return key;
    case 0xff60: key.virt = VKEY_SELECT; return key;
    case 0xff61: key.virt = VKEY_PRINT; return key;
    case 0xff63:
    case 0xff9e: key.virt = VKEY_INSERT; return key;
    case 0xff6a: key.virt = VKEY_HELP; return key;
    case 0xffff:
    case 0xff9f: key.virt = VKEY_DELETE; return key;
    case 0xff8d: key.virt = VKEY_ENTER; return key;
    case 0x20:
    case 0xff80:
        key.virt = VKEY_SPACE;
        key.character = ' ';
        return key;
    // Keypad operators give a character but no virtual key.
    case 0xffaa: key.character = '*'; return key;
    case 0xffab: key.character = '+'; return key;
    case 0xffac: key.character = ','; return key;
    case 0xffad: key.character = '-'; return key;
    case 0xffae: key.character = '.'; return key;
    case 0xffaf: key.character = '/'; return key;
    case 0xffbd: key.character = '='; return key;
    default: break;
    }
    // Keypad digits count up from '0', e.g. 0xffb5 gives '5'. Unicode keysyms drop their
    // 0x01000000 offset, e.g. 0x010020ac gives 0x20ac. Anything else leaves both fields zero.
    if (keysym >= 0xffb0 && keysym <= 0xffb9)
        key.character = static_cast<int32_t>('0' + (keysym - 0xffb0));
    else if ((keysym >= 0x21 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        key.character = static_cast<int32_t>(keysym); // Latin-1 keysyms are their code points
    else if (keysym >= 0x01000100 && keysym <= 0x0110ffff)
        key.character = static_cast<int32_t>(keysym - 0x01000000); // Unicode keysyms
    return key;
}

bool X11KeyboardMap::load(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    minKeycode_ = setup->min_keycode;
    // One reply covers every keycode, e.g. min 8 and max 255 ask for 248.
    const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter<xcb_get_keyboard_mapping_reply_t>> mapping(
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, minKeycode_, count), nullptr));
    if (!mapping)
        return false;
    perKeycode_ = mapping->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    // Row-major: keycode k's symbols start at (k - minKeycode_) * perKeycode_.
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));

    // Which modifier bit Num Lock sits on.
    numLockMask_ = 0;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, FreeDeleter<xcb_get_modifier_mapping_reply_t>> modifiers(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (modifiers) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        // The reply lists perModifier keycodes for each of the 8 modifiers. A keycode whose first
        // keysym is Num Lock sets that modifier's bit, e.g. index 4 gives 0x10. A later match
        // overwrites an earlier one, and the bounds checks keep each index inside the table.
        for (int m = 0; m < 8; ++m)
            for (int k = 0; k < perModifier; ++k) {
                const xcb_keycode_t code = codes[m * perModifier + k];
                if (code >= minKeycode_ && perKeycode_ > 0 &&
                    static_cast<size_t>(code - minKeycode_) * perKeycode_ < keysyms_.size() &&
                    keysyms_[static_cast<size_t>(code - minKeycode_) * perKeycode_] == kNumLock)
                    numLockMask_ = static_cast<uint16_t>(1 << m);
            }
    }
    // Set only on success, so a failed load is retried on the next keysym() call.
    loaded_ = true;
    return true;
}

uint32_t X11KeyboardMap::keysym(xcb_connection_t* connection, xcb_keycode_t keycode, uint16_t state) {
    if (!loaded_ && !load(connection))
        return kNoSymbol;
    if (keycode < minKeycode_ || perKeycode_ == 0)
        return kNoSymbol;
    const size_t row = static_cast<size_t>(keycode - minKeycode_) * perKeycode_;
    if (row >= keysyms_.size())
        return kNoSymbol;
    // first is the unshifted level and second the shifted one. A row of {'a', 0} or {'A', 0}
    // becomes first 'a' and second 'A'.
    xcb_keysym_t first = keysyms_[row];
    xcb_keysym_t second = perKeycode_ > 1 && row + 1 < keysyms_.size() ? keysyms_[row + 1] : kNoSymbol;
    if (second == kNoSymbol) {
        // One symbol for both levels; a letter stands for both cases.
        second = toUpper(first);
        first = toLower(first);
    }
    const bool shift = (state & XCB_MOD_MASK_SHIFT) != 0;
    const bool capsLock = (state & XCB_MOD_MASK_LOCK) != 0;
    // With Num Lock on a keypad key, Shift inverts the choice and Caps Lock is ignored.
    if (numLockMask_ && (state & numLockMask_) && isKeypad(second))
        return shift ? first : second;
    if (!shift && !capsLock)
        return first;
    // Caps Lock uppercases only letters, so a row of {'1', '!'} with Caps Lock alone still gives
    // '1'.
    if (!shift && capsLock)
        return toUpper(first);
    if (shift && capsLock)
        return toUpper(second);
    return second;
}

} // namespace VSTGUI
