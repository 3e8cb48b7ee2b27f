/*
 * Turns a class name from a UI description into a new view, then sets that view's properties from
 * the element's attributes. createView looks the name up in a fixed table. applyAttributes then
 * runs one apply function for each class the view turns out to be, broadest first, and each
 * function reads its attributes through a Reader. A Reader calls a setter only when the attribute
 * is present and parses. It looks colours, fonts and bitmaps up by name in the description, so
 * without a description those are left as they are. Sizes, positions and counts are clamped before
 * they reach a view.
 */
#include "viewfactory.h"

#include "cgradientview.h"
#include "controls/cknob.h"
#include "controls/cledindicator.h"
#include "controls/conoffbutton.h"
#include "controls/cslider.h"
#include "controls/ctextedit.h"
#include "controls/ctextlabel.h"
#include "controls/cvumeter.h"
#include "cviewcontainer.h"
#include "iuidescription.h"
#include "uidescription.h"

#include <cmath>
#include <functional>
#include <map>

namespace VSTGUI {
namespace ViewFactory {

namespace {

// Pairs an element's attributes with the description that resolves names. Each helper hands a
// parsed value to the given setter or does nothing, so an absent or malformed attribute leaves the
// view's current value.
struct Reader {
    const UIAttributes& a;
    const IUIDescription* d;

    // A colour attribute holds a name, not a colour; it is applied only when the description
    // exists and knows that name.
    void color(const char* name, const std::function<void(CColor)>& set) const {
        CColor c;
        if (const std::string* v = a.getAttributeValue(name); v && d && d->getColor(*v, c))
            set(c);
    }
    void number(const char* name, const std::function<void(double)>& set) const {
        if (auto v = a.getDoubleAttribute(name))
            set(*v);
    }
    void point(const char* name, const std::function<void(CPoint)>& set) const {
        // Each coordinate is clamped separately to plus or minus kMaxCoordinate, so a point (1e9,
        // -20) becomes (16384, -20). Every point attribute, handle sizes and insets included, goes
        // through this.
        if (auto v = a.getPointAttribute(name))
            set(CPoint(std::clamp(v->x, -UIDescription::kMaxCoordinate, UIDescription::kMaxCoordinate),
                       std::clamp(v->y, -UIDescription::kMaxCoordinate, UIDescription::kMaxCoordinate)));
    }
    void boolean(const char* name, const std::function<void(bool)>& set) const {
        if (auto v = a.getBooleanAttribute(name))
            set(*v);
    }
    void text(const char* name, const std::function<void(const std::string&)>& set) const {
        if (const std::string* v = a.getAttributeValue(name))
            set(*v);
    }
    void font(const char* name, const std::function<void(CFontRef)>& set) const {
        if (const std::string* v = a.getAttributeValue(name); v && d)
            if (auto f = d->getFont(*v))
                set(f);
    }
    void bitmap(const char* name, const std::function<void(CBitmapRef)>& set) const {
        if (const std::string* v = a.getAttributeValue(name); v && d)
            if (auto b = d->getBitmap(*v))
                set(b);
    }
};

// Origin and size are gathered into one rectangle and set with a single setViewSize call. A
// negative size becomes zero: size (-5, 30) gives width 0 and height 30.
void applyView(CView* view, const Reader& r) {
    CRect size = view->getViewSize();
    r.point("origin", [&](CPoint p) { size.moveTo(p); });
    r.point("size", [&](CPoint p) {
        size.setWidth(std::max(0.0, p.x));
        size.setHeight(std::max(0.0, p.y));
    });
    view->setViewSize(size);
    r.boolean("transparent", [&](bool b) { view->setTransparency(b); });
    r.boolean("mouse-enabled", [&](bool b) { view->setMouseEnabled(b); });
    r.number("opacity", [&](double v) { view->setAlphaValue(v); });
    r.bitmap("bitmap", [&](CBitmapRef b) { view->setBackground(b); });
}

void applyContainer(CViewContainer* view, const Reader& r) {
    r.color("background-color", [&](CColor c) { view->setBackgroundColor(c); });
}

// "value" is read after min, max and default, so it is set once the range from the same element
// has been applied. Every number is narrowed to float.
void applyControl(CControl* control, const Reader& r) {
    r.number("min-value", [&](double v) { control->setMin(static_cast<float>(v)); });
    r.number("max-value", [&](double v) { control->setMax(static_cast<float>(v)); });
    r.number("default-value", [&](double v) { control->setDefaultValue(static_cast<float>(v)); });
    r.number("wheel-inc-value", [&](double v) { control->setWheelInc(static_cast<float>(v)); });
    r.number("value", [&](double v) { control->setValue(static_cast<float>(v)); });
}

// Anything but "left" or "right", unknown words included, centres the text.
CHoriTxtAlign alignment(const std::string& v) {
    return v == "left" ? kLeftText : v == "right" ? kRightText : kCenterText;
}

void applyParamDisplay(CParamDisplay* view, const Reader& r) {
    r.font("font", [&](CFontRef f) { view->setFont(f); });
    r.color("font-color", [&](CColor c) { view->setFontColor(c); });
    r.color("back-color", [&](CColor c) { view->setBackColor(c); });
    r.color("frame-color", [&](CColor c) { view->setFrameColor(c); });
    r.number("frame-width", [&](double v) { view->setFrameWidth(std::clamp(v, 0.0, 100.0)); });
    r.number("round-rect-radius", [&](double v) { view->setRoundRectRadius(std::clamp(v, 0.0, 1000.0)); });
    r.text("text-alignment", [&](const std::string& v) { view->setHoriAlign(alignment(v)); });
    r.point("text-inset", [&](CPoint p) { view->setTextInset(p); });
    // Clamped to 0..12 and then truncated: 3.7 gives 3, and -1 gives 0.
    r.number("value-precision", [&](double v) { view->setPrecision(static_cast<int>(std::clamp(v, 0.0, 12.0))); });
}

void applyButton(COnOffButton* view, const Reader& r) {
    r.text("title", [&](const std::string& v) { view->setTitle(v); });
    r.font("font", [&](CFontRef f) { view->setFont(f); });
    r.color("font-color", [&](CColor c) { view->setFontColor(c); });
    r.color("on-color", [&](CColor c) { view->setOnColor(c); });
    r.color("back-color", [&](CColor c) { view->setBackColor(c); });
    r.color("frame-color", [&](CColor c) { view->setFrameColor(c); });
    r.number("round-rect-radius", [&](double v) { view->setRoundRectRadius(std::clamp(v, 0.0, 1000.0)); });
    r.boolean("draw-lamp", [&](bool b) { view->setDrawLamp(b); });
}

// The style is built in a local and set once. "orientation" replaces it with an axis and that
// axis's default end. "reverse-orientation" then keeps whichever axis is already in the style and
// picks the end, so it must run second. Example: vertical with reverse true gives kVertical |
// kTop, and reverse false gives kBottom again. An unrecognised orientation keeps the view's
// current style.
void applySliderBase(CSliderBase* view, const Reader& r) {
    int32_t style = view->getStyle();
    r.text("orientation", [&](const std::string& v) {
        if (v == "horizontal") style = CSliderBase::kHorizontal | CSliderBase::kLeft;
        else if (v == "vertical") style = CSliderBase::kVertical | CSliderBase::kBottom;
    });
    r.boolean("reverse-orientation", [&](bool b) {
        const bool horizontal = (style & CSliderBase::kHorizontal) != 0;
        style = horizontal ? CSliderBase::kHorizontal | (b ? CSliderBase::kRight : CSliderBase::kLeft)
                           : CSliderBase::kVertical | (b ? CSliderBase::kTop : CSliderBase::kBottom);
    });
    view->setStyle(style);
    r.point("handle-offset", [&](CPoint p) { view->setHandleOffset(p); });
    r.number("zoom-factor", [&](double v) { view->setZoomFactor(std::min(v, 1000.0)); });
    // The older attribute first, so that "mode" wins when both are given.
    r.text("free-click", [&](const std::string& v) {
        // Any value but exactly "true" selects Touch.
        view->setSliderMode(v == "true" ? CSliderMode::FreeClick : CSliderMode::Touch);
    });
    r.text("mode", [&](const std::string& v) {
        // A name that sliderModeFromName does not know leaves the mode as "free-click" or the view
        // left it.
        if (auto mode = sliderModeFromName(v))
            view->setSliderMode(*mode);
    });
}

void applySlider(CSlider* view, const Reader& r) {
    r.bitmap("handle-bitmap", [&](CBitmapRef b) { view->setHandle(b); });
    r.point("handle-size", [&](CPoint p) { view->setHandleSize(p); });
    r.color("back-color", [&](CColor c) { view->setBackColor(c); });
    r.color("value-color", [&](CColor c) { view->setValueColor(c); });
    r.color("frame-color", [&](CColor c) { view->setFrameColor(c); });
    r.color("handle-color", [&](CColor c) { view->setHandleColor(c); });
    r.color("tick-color", [&](CColor c) { view->setTickColor(c); });
    r.number("tick-count", [&](double v) { view->setTickCount(static_cast<int>(std::clamp(v, 0.0, 64.0))); });
    r.boolean("draw-value-from-center", [&](bool b) { view->setDrawValueFromCenter(b); });
    // Called after the handle bitmap and size attributes whether or not either was given, so it
    // sees them as this element left them.
    view->updateHandleSize();
}

void applyKnob(CKnob* view, const Reader& r) {
    // std::fmod keeps the sign: 720 gives 0, and -450 gives -90.
    r.number("angle-start", [&](double v) { view->setStartAngle(std::fmod(v, 360.0)); });
    r.number("angle-range", [&](double v) { view->setRangeAngle(v); });
    r.number("zoom-factor", [&](double v) { view->setZoomFactor(std::min(v, 1000.0)); });
    r.number("corona-inset", [&](double v) { view->setCoronaInset(std::clamp(v, 0.0, 1000.0)); });
    r.number("handle-line-width", [&](double v) { view->setHandleLineWidth(std::clamp(v, 0.0, 100.0)); });
    r.color("corona-color", [&](CColor c) { view->setCoronaColor(c); });
    r.color("handle-color", [&](CColor c) { view->setHandleColor(c); });
    r.color("shadow-color", [&](CColor c) { view->setShadowColor(c); });
    r.color("body-color", [&](CColor c) { view->setBodyColor(c); });
    r.boolean("corona-from-center", [&](bool b) { view->setDrawFromCenter(b); });
}

void applyVuMeter(CVuMeter* view, const Reader& r) {
    // Clamped to 1..256 before truncation, so 0 gives one LED and 300.5 gives 256.
    r.number("num-led", [&](double v) { view->setNumLed(static_cast<int32_t>(std::clamp(v, 1.0, 256.0))); });
    // Any value other than "horizontal" makes the meter vertical.
    r.text("orientation", [&](const std::string& v) { view->setHorizontal(v == "horizontal"); });
    r.color("low-color", [&](CColor c) { view->setLowColor(c); });
    r.color("mid-color", [&](CColor c) { view->setMidColor(c); });
    r.color("high-color", [&](CColor c) { view->setHighColor(c); });
    r.color("off-color", [&](CColor c) { view->setOffColor(c); });
}

void applyLed(CLedIndicator* view, const Reader& r) {
    r.color("on-color", [&](CColor c) { view->setOnColor(c); });
    r.color("off-color", [&](CColor c) { view->setOffColor(c); });
    r.number("hold-time", [&](double v) { view->setHoldTime(v); });
}

void applyGradientView(CGradientView* view, const Reader& r) {
    // Read directly from the attributes rather than through a Reader helper. setGradient receives
    // whatever the lookup returns whenever the name is present and a description exists.
    if (const std::string* v = r.a.getAttributeValue("gradient"); v && r.d)
        view->setGradient(r.d->getGradient(*v));
    r.number("gradient-angle", [&](double v) { view->setGradientAngle(v); });
    r.color("frame-color", [&](CColor c) { view->setFrameColor(c); });
    r.number("frame-width", [&](double v) { view->setFrameWidth(std::clamp(v, 0.0, 100.0)); });
    r.number("round-rect-radius", [&](double v) { view->setRoundRectRadius(std::clamp(v, 0.0, 1000.0)); });
}

} // namespace

// The table is built once, on the first call. The caller takes the new view, or gets null for a
// name not in the table. "CVerticalSlider" builds a plain CSlider with its constructor's style,
// while "CHorizontalSlider" sets the horizontal style before returning it.
CView* createView(const std::string& className) {
    static const std::map<std::string, std::function<CView*()>> creators {
        {"CViewContainer", [] { return new CViewContainer(CRect()); }},
        {"CTextLabel", [] { return new CTextLabel(CRect()); }},
        {"CParamDisplay", [] { return new CParamDisplay(CRect()); }},
        {"CTextEdit", [] { return new CTextEdit(CRect()); }},
        {"COnOffButton", [] { return new COnOffButton(CRect()); }},
        {"CSlider", [] { return new CSlider(CRect()); }},
        {"CVerticalSlider", [] { return new CSlider(CRect()); }},
        {"CHorizontalSlider", [] {
             auto* s = new CSlider(CRect());
             // Set here so that a later "reverse-orientation" without "orientation" reverses along
             // the horizontal axis.
             s->setStyle(CSliderBase::kHorizontal | CSliderBase::kLeft);
             return s;
         }},
        {"CKnob", [] { return new CKnob(CRect()); }},
        {"CVuMeter", [] { return new CVuMeter(CRect()); }},
        {"CLedIndicator", [] { return new CLedIndicator(CRect()); }},
        {"CGradientView", [] { return new CGradientView(CRect()); }},
    };
    auto it = creators.find(className);
    return it == creators.end() ? nullptr : it->second();
}

// Independent ifs, not else-if: a view passes through every branch whose class it is or derives
// from, in this order, so broader attributes are set before narrower ones. A null view is ignored.
void applyAttributes(CView* view, const UIAttributes& attributes, const IUIDescription* description) {
    if (!view)
        return;
    const Reader r {attributes, description};
    applyView(view, r);
    if (auto* v = dynamic_cast<CViewContainer*>(view))
        applyContainer(v, r);
    if (auto* v = dynamic_cast<CControl*>(view))
        applyControl(v, r);
    if (auto* v = dynamic_cast<CParamDisplay*>(view))
        applyParamDisplay(v, r);
    // Sets the label's text from "title"; a button reads its own "title" in applyButton.
    if (auto* v = dynamic_cast<CTextLabel*>(view))
        r.text("title", [&](const std::string& t) { v->setText(t); });
    if (auto* v = dynamic_cast<COnOffButton*>(view))
        applyButton(v, r);
    if (auto* v = dynamic_cast<CSliderBase*>(view))
        applySliderBase(v, r);
    if (auto* v = dynamic_cast<CSlider*>(view))
        applySlider(v, r);
    if (auto* v = dynamic_cast<CKnob*>(view))
        applyKnob(v, r);
    if (auto* v = dynamic_cast<CVuMeter*>(view))
        applyVuMeter(v, r);
    if (auto* v = dynamic_cast<CLedIndicator*>(view))
        applyLed(v, r);
    if (auto* v = dynamic_cast<CGradientView*>(view))
        applyGradientView(v, r);
}

// Only sliders answer, and only for "mode" and "orientation". The orientation comes from
// isHorizontal, so a reversed slider reads back the same axis word.
bool getAttributeValue(const CView* view, const std::string& name, std::string& value) {
    if (auto* slider = dynamic_cast<const CSliderBase*>(view)) {
        if (name == "mode") {
            value = sliderModeName(slider->getSliderMode());
            return true;
        }
        if (name == "orientation") {
            value = slider->isHorizontal() ? "horizontal" : "vertical";
            return true;
        }
    }
    return false;
}

// The lists depend on the attribute name alone, not on any view class; every other name gives an
// empty list.
std::vector<std::string> getPossibleListValues(const std::string& attributeName) {
    if (attributeName == "mode")
        return {kSliderModeNames.begin(), kSliderModeNames.end()};
    if (attributeName == "orientation")
        return {"horizontal", "vertical"};
    return {};
}

} // namespace ViewFactory
} // namespace VSTGUI
