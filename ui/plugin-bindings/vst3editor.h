#pragma once
// The plug-in's editor view: an IPlugView that builds its views from a UI
// description template and binds every control whose tag is a parameter id
// to that parameter, both ways.

#include "../lib/icontroller.h"
#include "../lib/uidescription.h"
#include "../lib/vstkeycode.h"
#include "../platform/iplatformframe.h"
#include "vst3editordelegate.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class CControl;
class CFrame;

class VST3Editor : public Steinberg::Vst::EditorView,
                   public Steinberg::IPlugViewContentScaleSupport,
                   public IController {
public:
    // Reads the description at once (xmlFile relative to the resources
    // folder unless absolute); the views are built on attach.
    VST3Editor(Steinberg::Vst::EditController* controller, UTF8StringPtr templateName, UTF8StringPtr xmlFile);
    ~VST3Editor() override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    // Keys the host hands over: the open text field or the focused control
    // takes them; kResultTrue only for keys used, so the host keeps the rest.
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(Steinberg::Vst::EditorView)

    // Builds the views without a window (offscreen rendering, tests);
    // attached() does the same. False when the description or its template
    // is missing or unusable.
    bool open();
    // Destroys the views (and the window, if any).
    void close();
    bool isOpen() const { return frame_ != nullptr; }

    // Who services the window once attached: the host's run loop (a VST 3
    // host, the default) or calls of idle() (a host's idle callback, as LV2
    // hosts drive their UIs). Set before attached().
    void setPlatformDriver(PlatformFrameDriver driver) { driver_ = driver; }
    // With the HostIdle driver: handles the window's events and runs the
    // timer steps that fell due. Does nothing without a window.
    void idle();
    // The editor's own child window (an X11 window id, an HWND), or null
    // while it has none.
    void* getPlatformWindow() const;

    CFrame* getFrame() const { return frame_; }
    const UIDescription& getUIDescription() const { return description_; }
    bool isDescriptionValid() const;
    double getContentScaleFactor() const { return scale_; }
    VST3EditorDelegate* getDelegate() const { return delegate_; }
    // The parameter a control is bound to, or none.
    bool getBoundParameter(const CControl* control, Steinberg::Vst::ParamID& id) const;
    // A key as the host passes it to IPlugView::onKeyDown, as the views see it.
    static VstKeyCode keyCodeFromHost(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers);

    // IController
    void valueChanged(CControl* control) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;
    CView* createView(const UIAttributes& attributes, const IUIDescription* description) override;
    CView* verifyView(CView* view, const UIAttributes& attributes, const IUIDescription* description) override;
    IController* createSubController(UTF8StringPtr name, const IUIDescription* description) override;

private:
    class ParameterListener;

    void bindControls();
    void unbindControls();
    void parameterChanged(ParameterListener& listener);
    bool editableParameter(const CControl* control, Steinberg::Vst::ParamID& id) const;
    bool onMouseDownHook(const CPoint& where, const CButtonState& buttons);
    Steinberg::tresult forwardKey(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers,
                                  bool down);
    Steinberg::ViewRect pixelRect() const;

    std::string templateName_;
    UIDescription description_;
    UIDescription::TemplateSizes sizes_;
    CPoint logicalSize_;
    double scale_ {1.0};
    VST3EditorDelegate* delegate_ {nullptr};
    PlatformFrameDriver driver_ {PlatformFrameDriver::HostRunLoop};
    CFrame* frame_ {nullptr};
    std::vector<ParameterListener*> listeners_;
};

} // namespace VSTGUI
