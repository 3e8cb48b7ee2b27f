#pragma once
// Mouse buttons and modifier keys of one mouse event, and what a view
// answers to a mouse event.

#include <cstdint>

namespace VSTGUI {

enum CButton : uint32_t {
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kApple = 1 << 7,
    kDoubleClick = 1 << 8,
};

class CButtonState {
public:
    constexpr CButtonState(uint32_t state = 0) : state_(state) {}
    constexpr uint32_t getButtonState() const { return state_; }
    constexpr uint32_t getModifierState() const { return state_ & (kShift | kControl | kAlt | kApple); }
    constexpr bool isLeftButton() const { return (state_ & kLButton) != 0; }
    constexpr bool isRightButton() const { return (state_ & kRButton) != 0; }
    constexpr bool isDoubleClick() const { return (state_ & kDoubleClick) != 0; }
    constexpr uint32_t operator&(uint32_t mask) const { return state_ & mask; }
    constexpr bool operator==(const CButtonState&) const = default;

private:
    uint32_t state_;
};

enum CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled,
    kMouseEventNotHandled,
    // The press was taken, but the view wants no moves or release.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents,
};

} // namespace VSTGUI
