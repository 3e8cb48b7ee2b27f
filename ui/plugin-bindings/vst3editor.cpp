/*
 * Implements a plug-in editor view whose content is built from a template in a UI description.
 * Each tagged control is bound to the edit controller's parameter of the same id, and edits and
 * host events are relayed in both directions. The constructor resolves the description file and
 * the template's sizes. attached() opens a CFrame, binds controls and gives the frame a platform
 * window; removed() and the destructor close it again. Parameter changes reach controls through
 * one ParameterListener per parameter, control edits go to the controller as begin, perform and
 * end edits, and sizes are kept in logical units and multiplied by the content scale for every
 * pixel rect the host sees.
 */
#include "vst3editor.h"

#include "../lib/cframe.h"
#include "../lib/controls/cparamdisplay.h"
#include "../lib/controls/ctextedit.h"
#include "../lib/controls/ctextlabel.h"
#include "../platform/iplatformframe.h"
#include "resourcesfolder.h"
#include "utf16text.h"

#include "base/source/updatehandler.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cmath>
#include <cstring>

namespace VSTGUI {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
#if defined(_WIN32)
constexpr const char* kPlatformType = "HWND";
#else
constexpr const char* kPlatformType = "X11EmbedWindowID";
#endif
constexpr double kMinScale = 0.25;
constexpr double kMaxScale = 8.0;

// Depth-first walk that collects every control in the tree; a view that is both a control and a
// container is collected and its children are visited too.
void collectControls(CView* view, std::vector<CControl*>& out) {
    if (auto* control = dynamic_cast<CControl*>(view))
        out.push_back(control);
    if (auto* container = dynamic_cast<CViewContainer*>(view))
        for (CView* child : container->getChildren())
            collectControls(child, out);
}
} // namespace

// Hears one parameter's changes (the SDK's Parameter calls changed() when
// its value moves) and moves the controls bound to it.
class VST3Editor::ParameterListener final : public FObject {
public:
    // Holds a reference to the parameter and registers as its dependent for the listener's whole
    // lifetime; the destructor undoes both in reverse order.
    ParameterListener(VST3Editor& editor, Parameter* parameter) : editor_(editor), parameter_(parameter) {
        parameter_->addRef();
        parameter_->addDependent(this);
    }
    ~ParameterListener() override {
        parameter_->removeDependent(this);
        parameter_->release();
    }
    void PLUGIN_API update(FUnknown* /*changedUnknown*/, int32 message) override {
        if (message == IDependent::kChanged)
            editor_.parameterChanged(*this);
    }
    Parameter* parameter() const { return parameter_; }
    // Every control bound to this parameter; bindControls appends here, so several controls can
    // share one listener.
    std::vector<CControl*> controls;

private:
    VST3Editor& editor_;
    Parameter* parameter_;
};

VST3Editor::VST3Editor(EditController* controller, UTF8StringPtr templateName, UTF8StringPtr xmlFile)
: EditorView(controller), templateName_(templateName ? templateName : "") {
    // Parameters tell their dependents through the SDK's update handler.
    UpdateHandler::instance();
    // When the controller does not also implement the delegate interface, delegate_ is null and
    // every delegate hook below falls back to a default.
    delegate_ = dynamic_cast<VST3EditorDelegate*>(controller);
    std::string path = xmlFile ? xmlFile : "";
    // A leading slash or a drive letter such as "C:" counts as absolute; any other nonempty name
    // is taken relative to the resources folder.
    const bool absolute = !path.empty() && (path.front() == '/' || (path.size() > 2 && path[1] == ':'));
    if (!path.empty() && !absolute)
        path = getResourcesFolder() + "/" + path;
    description_ = UIDescription(path);
    // logicalSize_ and rect are set only when the file parses and holds the template; otherwise
    // open() later refuses to build a frame.
    if (!path.empty() && description_.parse() && description_.getTemplateSizes(templateName_, sizes_)) {
        logicalSize_ = sizes_.size;
        rect = pixelRect();
    }
}

VST3Editor::~VST3Editor() { close(); }

bool VST3Editor::isDescriptionValid() const {
    UIDescription::TemplateSizes sizes;
    return description_.isParsed() && description_.getTemplateSizes(templateName_, sizes);
}

// Pixel size is the logical size times the scale, rounded, kept at rect's current top-left:
// 400x300 at scale 1.5 gives 600x450.
ViewRect VST3Editor::pixelRect() const {
    return ViewRect(rect.left, rect.top, rect.left + static_cast<int32>(std::lround(logicalSize_.x * scale_)),
                    rect.top + static_cast<int32>(std::lround(logicalSize_.y * scale_)));
}

tresult PLUGIN_API VST3Editor::queryInterface(const TUID iid, void** obj) {
    QUERY_INTERFACE(iid, obj, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
    return EditorView::queryInterface(iid, obj);
}

tresult PLUGIN_API VST3Editor::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, kPlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VST3Editor::attached(void* parent, FIDString type) {
    // Refuses a missing parent, a foreign window type, a second attach, an already open frame and
    // a missing host frame.
    if (!parent || isPlatformTypeSupported(type) != kResultTrue || isAttached() || frame_ || !plugFrame)
        return kResultFalse;
    if (!open())
        return kResultFalse;
    PlatformFrameConfig config;
    config.parent = parent;
    config.plugFrame = plugFrame;
    config.driver = driver_;
    // The frame is opened first so that the platform window is created at the current pixel size.
    const ViewRect r = pixelRect();
    config.size = CRect(0, 0, r.getWidth(), r.getHeight());
    std::unique_ptr<IPlatformFrame> platformFrame = createPlatformFrame(*frame_, config);
    // When no platform window can be made, the freshly opened frame and its bindings are torn
    // down, so the next attach starts from nothing.
    if (!platformFrame) {
        close();
        return kResultFalse;
    }
    frame_->setPlatformFrame(std::move(platformFrame));
    // The base class is told only after everything succeeded, so a failed attach leaves it
    // untouched.
    EditorView::attached(parent, type);
    if (delegate_)
        delegate_->didOpen(this);
    return kResultTrue;
}

tresult PLUGIN_API VST3Editor::removed() {
    if (!isAttached())
        return kResultFalse;
    // willClose runs while the frame and its bindings still exist.
    if (delegate_)
        delegate_->willClose(this);
    close();
    return EditorView::removed();
}

void VST3Editor::idle() {
    if (IPlatformFrame* platform = frame_ ? frame_->getPlatformFrame() : nullptr)
        platform->idle();
}

void* VST3Editor::getPlatformWindow() const {
    IPlatformFrame* platform = frame_ ? frame_->getPlatformFrame() : nullptr;
    return platform ? platform->getPlatformRepresentation() : nullptr;
}

// Does nothing when a frame is already open. It builds the root view from the template, sizes
// frame and root to the logical size, and installs the host knob mode and the right-click hook
// before binding controls.
bool VST3Editor::open() {
    if (frame_)
        return true;
    if (!isDescriptionValid())
        return false;
    CView* root = description_.createView(templateName_, this);
    if (!root)
        return false;
    frame_ = new CFrame(CRect(0, 0, logicalSize_.x, logicalSize_.y));
    frame_->setScaleFactor(scale_);
    root->setViewSize(CRect(0, 0, logicalSize_.x, logicalSize_.y));
    frame_->addView(root);
    frame_->setKnobModeProvider([] { return static_cast<int32_t>(EditController::getHostKnobMode()); });
    frame_->setMouseDownHook([this](const CPoint& where, const CButtonState& buttons) {
        return onMouseDownHook(where, buttons);
    });
    // The "focus" color is optional; without it the frame keeps its own focus color.
    if (CColor focus; description_.getColor("focus", focus))
        frame_->setFocusColor(focus);
    bindControls();
    frame_->takeDirtyRects();
    return true;
}

void VST3Editor::close() {
    if (!frame_)
        return;
    // A gesture still open (a wheel run) ends now, while its control is
    // still bound: the host must not keep the parameter in an edit.
    for (ParameterListener* l : listeners_)
        for (CControl* control : l->controls)
            control->endGestures();
    unbindControls();
    CFrame* frame = frame_;
    // frame_ is cleared before teardown, so any callback arriving meanwhile finds no frame.
    frame_ = nullptr;
    // The window goes first so that nothing paints half-deleted views.
    frame->setPlatformFrame(nullptr);
    CView::destroy(frame);
}

// A control's non-negative tag is its parameter id; ids the delegate calls private and ids without
// a Parameter object stay unbound.
void VST3Editor::bindControls() {
    std::vector<CControl*> controls;
    collectControls(frame_, controls);
    for (CControl* control : controls) {
        const int32_t tag = control->getTag();
        if (tag < 0 || !controller)
            continue;
        const ParamID id = static_cast<ParamID>(tag);
        if (delegate_ && delegate_->isPrivateParameter(id))
            continue;
        Parameter* parameter = controller->getParameterObject(id);
        if (!parameter)
            continue;
        ParameterListener* listener = nullptr;
        // Reuses the listener already made for this parameter, so the parameter gets one dependent
        // however many controls show it.
        for (ParameterListener* l : listeners_)
            if (l->parameter() == parameter)
                listener = l;
        if (!listener) {
            listener = new ParameterListener(*this, parameter);
            listeners_.push_back(listener);
        }
        listener->controls.push_back(control);
        // Reset gestures go to the parameter's own default.
        control->setDefaultValue(control->getMin() + static_cast<float>(parameter->getInfo().defaultNormalizedValue) *
                                                         (control->getMax() - control->getMin()));
        control->setValueNormalized(static_cast<float>(parameter->getNormalized()));
        // Labels are left alone; every other parameter display shows the controller's text for a
        // value, read back from at most 128 UTF-16 units.
        if (auto* display = dynamic_cast<CParamDisplay*>(control); display && !dynamic_cast<CTextLabel*>(control)) {
            EditController* owner = controller;
            display->setValueToStringFunction([owner, id](float value, std::string& text) {
                String128 string {};
                if (owner->getParamStringByValue(id, value, string) != kResultTrue)
                    return false;
                text = utf16ToUtf8(string, 128);
                return true;
            });
        }
        // Typed values are read as a host reads them.
        const bool readOnly = (parameter->getInfo().flags & ParameterInfo::kIsReadOnly) != 0;
        // Read-only parameters keep the text edit's own parsing.
        if (auto* edit = dynamic_cast<CTextEdit*>(control); edit && !readOnly) {
            EditController* owner = controller;
            edit->setStringToValueFunction([owner, id](const std::string& text, float& normalized) {
                String128 string {};
                utf8ToUtf16(text, string, 128);
                ParamValue value = 0;
                if (owner->getParamValueByString(id, string, value) != kResultTrue)
                    return false;
                normalized = static_cast<float>(value);
                return true;
            });
        }
    }
}

// Drops the editor's reference to each listener; a listener's destructor removes it from its
// parameter.
void VST3Editor::unbindControls() {
    for (ParameterListener* l : listeners_)
        l->release();
    listeners_.clear();
}

// Called from a listener when its parameter moves; pushes the same normalized value into every
// control bound to it.
void VST3Editor::parameterChanged(ParameterListener& listener) {
    const float value = static_cast<float>(listener.parameter()->getNormalized());
    for (CControl* control : listener.controls)
        control->setValueNormalized(value);
}

// Only controls bound in bindControls report an id; the search walks all listeners.
bool VST3Editor::getBoundParameter(const CControl* control, ParamID& id) const {
    for (const ParameterListener* l : listeners_)
        for (const CControl* c : l->controls)
            if (c == control) {
                id = l->parameter()->getInfo().id;
                return true;
            }
    return false;
}

// Rereads the read-only flag from the controller's current parameter object, so edits to read-only
// parameters are dropped.
bool VST3Editor::editableParameter(const CControl* control, ParamID& id) const {
    if (!controller || !getBoundParameter(control, id))
        return false;
    Parameter* parameter = controller->getParameterObject(id);
    return parameter && (parameter->getInfo().flags & ParameterInfo::kIsReadOnly) == 0;
}

void VST3Editor::valueChanged(CControl* control) {
    ParamID id;
    if (!editableParameter(control, id))
        return;
    const ParamValue value = control->getValueNormalized();
    // The controller's own value is set before performEdit, so its state already matches what is
    // sent to the host.
    controller->setParamNormalized(id, value);
    controller->performEdit(id, value);
}

void VST3Editor::controlBeginEdit(CControl* control) {
    ParamID id;
    if (editableParameter(control, id))
        controller->beginEdit(id);
}

void VST3Editor::controlEndEdit(CControl* control) {
    ParamID id;
    if (editableParameter(control, id))
        controller->endEdit(id);
}

// Only an element with a "custom-view-name" attribute, and only with a delegate, is offered to
// createCustomView; otherwise null is returned.
CView* VST3Editor::createView(const UIAttributes& attributes, const IUIDescription* description) {
    const std::string* name = attributes.getAttributeValue("custom-view-name");
    if (!delegate_ || !name)
        return nullptr;
    return delegate_->createCustomView(name->c_str(), attributes, description, this);
}

CView* VST3Editor::verifyView(CView* view, const UIAttributes& attributes, const IUIDescription* description) {
    return delegate_ ? delegate_->verifyView(view, attributes, description, this) : view;
}

IController* VST3Editor::createSubController(UTF8StringPtr name, const IUIDescription* description) {
    return delegate_ ? delegate_->createSubController(name, description, this) : nullptr;
}

// Handles right clicks only, and consumes every one. The parameter under the pointer comes from
// the delegate first, else from the bound control under the point. The delegate's menu hook runs
// before the host's context menu, which pops up at the pixel position: a click at (10,20) at scale
// 2 opens at (20,40).
bool VST3Editor::onMouseDownHook(const CPoint& where, const CButtonState& buttons) {
    if (!buttons.isRightButton())
        return false;
    ParamID id = 0;
    bool found = delegate_ && delegate_->findParameter(where, id, this);
    if (!found && frame_) {
        // The frame's own coordinates are its parent's for getViewAt.
        if (auto* control = dynamic_cast<CControl*>(frame_->getViewAt(where + frame_->getViewSize().getTopLeft(), true)))
            found = getBoundParameter(control, id);
    }
    if (delegate_)
        delegate_->createContextMenu(where, this); // no menu of our own to merge
    if (!controller)
        return true;
    IComponentHandler* handler = controller->getComponentHandler();
    FUnknownPtr<IComponentHandler3> handler3(handler);
    if (!handler3)
        return true;
    IContextMenu* menu = handler3->createContextMenu(this, found ? &id : nullptr);
    if (menu) {
        menu->popup(static_cast<UCoord>(std::lround(where.x * scale_)), static_cast<UCoord>(std::lround(where.y * scale_)));
        menu->release();
    }
    return true;
}

// The host's pixel rect is clamped, divided by the scale into the logical size, then applied to
// frame, root view and platform window; 900x600 at scale 1.5 gives a logical 600x400.
tresult PLUGIN_API VST3Editor::onSize(ViewRect* newSize) {
    if (!newSize)
        return kInvalidArgument;
    // Empty or inverted rects are refused before clamping.
    if (newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
        return kResultFalse;
    ViewRect r = *newSize;
    checkSizeConstraint(&r);
    logicalSize_ = CPoint(r.getWidth() / scale_, r.getHeight() / scale_);
    rect = r;
    if (frame_) {
        frame_->setViewSize(CRect(0, 0, logicalSize_.x, logicalSize_.y));
        if (!frame_->getChildren().empty())
            frame_->getChildren().front()->setViewSize(CRect(0, 0, logicalSize_.x, logicalSize_.y));
        if (IPlatformFrame* platform = frame_->getPlatformFrame())
            platform->setSize(CRect(0, 0, r.getWidth(), r.getHeight()));
        frame_->invalid();
    }
    return kResultTrue;
}

// Keypad digits become characters, so keypad 7 gives '7', and the VKEY_MULTIPLY to VKEY_DIVIDE run
// maps in order to '*', '+', ',', '-', '.', '/'. Other virtual keys up to VKEY_HELP pass through,
// and the character alone is looked at only when no virtual key was sent.
VstKeyCode VST3Editor::keyCodeFromHost(char16 key, int16 keyCode, int16 modifiers) {
    VstKeyCode code;
    code.modifier = static_cast<unsigned char>(modifiers & (MODIFIER_SHIFT | MODIFIER_ALTERNATE | MODIFIER_COMMAND |
                                                           MODIFIER_CONTROL));
    if (keyCode >= VKEY_NUMPAD0 && keyCode <= VKEY_NUMPAD9) {
        code.character = '0' + (keyCode - VKEY_NUMPAD0);
    } else if (keyCode >= VKEY_MULTIPLY && keyCode <= VKEY_DIVIDE) {
        static constexpr char kKeypad[] = {'*', '+', ',', '-', '.', '/'};
        code.character = kKeypad[keyCode - VKEY_MULTIPLY];
    } else if (keyCode > 0 && keyCode <= VKEY_HELP) {
        code.virt = static_cast<unsigned char>(keyCode);
        if (keyCode == VKEY_SPACE)
            code.character = ' ';
    } else if (key != 0) {
        // Some hosts send the keys that type nothing as control characters.
        switch (key) {
        case 8: code.virt = VKEY_BACK; break;
        case 9: code.virt = VKEY_TAB; break;
        case 13: code.virt = VKEY_RETURN; break;
        case 27: code.virt = VKEY_ESCAPE; break;
        case 127: code.virt = VKEY_DELETE; break;
        case ' ':
            code.virt = VKEY_SPACE;
            code.character = ' ';
            break;
        default:
            // Remaining control characters below 0x20 leave the code empty, which forwardKey
            // reports as unused.
            if (key >= 0x20)
                code.character = key;
            break;
        }
    }
    return code;
}

// Needs an open frame; reports kResultTrue only when the frame returns kKeyUsed, so empty codes
// and unused keys go back to the host.
tresult VST3Editor::forwardKey(char16 key, int16 keyCode, int16 modifiers, bool down) {
    if (!frame_)
        return kResultFalse;
    VstKeyCode code = keyCodeFromHost(key, keyCode, modifiers);
    if (!code.virt && !code.character)
        return kResultFalse;
    const int32_t used = down ? frame_->onKeyDown(code) : frame_->onKeyUp(code);
    return used == kKeyUsed ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VST3Editor::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
    return forwardKey(key, keyCode, modifiers, true);
}

tresult PLUGIN_API VST3Editor::onKeyUp(char16 key, int16 keyCode, int16 modifiers) {
    return forwardKey(key, keyCode, modifiers, false);
}

// Resizable only with a valid description whose template minimum and maximum sizes differ.
tresult PLUGIN_API VST3Editor::canResize() {
    return isDescriptionValid() && !(sizes_.minSize == sizes_.maxSize) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VST3Editor::checkSizeConstraint(ViewRect* r) {
    if (!r)
        return kInvalidArgument;
    if (!isDescriptionValid())
        return kResultFalse;
    // Bounds are the template's logical limits times the scale, rounded: a minimum of 200 at scale
    // 1.5 is 300 pixels, so a width of 250 becomes 300.
    const auto clampSide = [&](int32 length, double lo, double hi) {
        return static_cast<int32>(std::clamp<double>(length, std::lround(lo * scale_), std::lround(hi * scale_)));
    };
    r->right = r->left + clampSide(r->getWidth(), sizes_.minSize.x, sizes_.maxSize.x);
    r->bottom = r->top + clampSide(r->getHeight(), sizes_.minSize.y, sizes_.maxSize.y);
    return kResultTrue;
}

tresult PLUGIN_API VST3Editor::setContentScaleFactor(ScaleFactor factor) {
    // Accepts factors from 0.25 to 8; the negated range test also rejects NaN.
    if (!(factor >= kMinScale && factor <= kMaxScale))
        return kResultFalse;
    if (factor == scale_)
        return kResultTrue;
    scale_ = factor;
    // The logical size is unchanged, so only the pixel rect is recomputed; when attached, the host
    // is asked to resize to it.
    rect = pixelRect();
    if (frame_)
        frame_->setScaleFactor(scale_);
    if (isAttached() && plugFrame) {
        ViewRect r = rect;
        plugFrame->resizeView(this, &r);
    }
    return kResultTrue;
}

} // namespace VSTGUI
