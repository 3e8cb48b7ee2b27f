#pragma once
// A view with a value: a tag, a value between min and max (0 and 1 unless
// changed), a default, a main listener and extra listeners, and the edit
// gesture (beginEdit/endEdit) around user changes: a drag, a key press, a
// run of wheel notches.

#include "../cview.h"
#include "../icontrollistener.h"

#include <cstdint>
#include <vector>

namespace VSTGUI {

class CControl : public CView {
public:
    CControl(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1);
    ~CControl() override;

    virtual void setValue(float value);
    float getValue() const { return value_; }
    virtual void setValueNormalized(float normalized);
    float getValueNormalized() const;
    void setMin(float v) { min_ = v; }
    void setMax(float v) { max_ = v; }
    float getMin() const { return min_; }
    float getMax() const { return max_; }
    void setDefaultValue(float v) { default_ = v; }
    float getDefaultValue() const { return default_; }
    void setWheelInc(float v) { wheelInc_ = v; }
    float getWheelInc() const { return wheelInc_; }

    void setTag(int32_t tag);
    int32_t getTag() const { return tag_; }

    void setListener(IControlListener* listener) { listener_ = listener; }
    IControlListener* getListener() const { return listener_; }
    void registerControlListener(IControlListener* listener);
    void unregisterControlListener(IControlListener* listener);

    // Tells the listeners that the value changed and repaints.
    virtual void valueChanged();
    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return editing_ > 0; }

    // Alt-click with the left button: the default value, as one edit.
    bool checkDefaultValue(const CButtonState& buttons);

    // Ends every gesture still open (a wheel run, a drag) with its endEdit,
    // so that a host never keeps a parameter in an edit that will not end
    // (the editor closes).
    void endGestures();

    void setBitmap(CBitmapRef bitmap) { setBackground(std::move(bitmap)); }

    bool drawsStaticContent() const override { return false; }
    void onTimer() override;

    // A run of wheel notches is one gesture: it begins with the first notch
    // and ends after this many timer ticks (16 ms each) without one.
    static constexpr int kWheelGestureEndTicks = 16;
    bool isWheelGestureOpen() const { return wheelTicksLeft_ > 0; }

protected:
    void beforeDelete() override;
    // Sets value from a user gesture: limits, notifies, repaints. Returns
    // whether it changed.
    bool setUserValue(float value);
    // What a value change repaints; the whole view unless a control knows
    // better (a meter repaints the segments that changed).
    virtual void invalidValueChange(float /*oldValue*/) { invalid(); }
    // One wheel notch's new value, inside the wheel gesture.
    void wheelEdit(float value);
    void endWheelGesture();
    // Keys for a focused control, each press one complete edit: Up/Down
    // (and Left/Right with horizontalKeys) step by 1 % of the range, 0.1 %
    // with Shift; Page Up/Down by 10 %; Home/End go to the minimum and
    // maximum; Delete and Backspace to the default. kKeyUsed for these keys
    // (even when the value cannot move further), kKeyNotUsed for others.
    int32_t stepByKey(const VstKeyCode& key, bool horizontalKeys);
    // Sets value as one complete edit (begin, perform, end), unless it is
    // the value already.
    void editTo(float value);

private:
    template <typename F>
    void forEachListener(F f);

    float value_ {0.f};
    float min_ {0.f};
    float max_ {1.f};
    float default_ {0.5f};
    float wheelInc_ {0.1f};
    int32_t tag_ {-1};
    int editing_ {0};
    int wheelTicksLeft_ {0};
    IControlListener* listener_ {nullptr};
    std::vector<IControlListener*> subListeners_;
};

} // namespace VSTGUI
