#pragma once
// The LV2 edition's UI: the same editor as the VST 3 edition (our UI
// runtime building plug.uidesc), bound to the same controller class and so
// to the same parameter objects and text rules. Only the ends differ: port
// events set the controller's values as a VST 3 host's parameter changes
// would, the controller's edits go out as port writes and touch
// (PortEditHandler), and the window is embedded into the host's ui:parent
// and serviced from the host's idle callback instead of a run loop.
//
// The UI shares no memory with the plug-in: everything it knows arrives
// through port events. It serves both of the bundle's plug-ins: the port
// layout of the one the host shows it for maps ports to parameters.

#include "portedithandler.h"
#include "portlayout.h"

#include "controller/plugcontroller.h"
#include "ui/plugin-bindings/vst3editor.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <memory>

namespace qz::lv2 {

class Lv2Ui {
public:
    // Opens the editor in the host's parent window and sets *widget to the
    // editor's own X11 window. Null, leaving nothing behind, without a
    // ui:parent feature or when the window cannot be opened there.
    static std::unique_ptr<Lv2Ui> create(const PortLayout& ports, const char* bundlePath, LV2UI_Write_Function write,
                                         LV2UI_Controller controller, LV2UI_Widget* widget,
                                         const LV2_Feature* const* features);
    ~Lv2Ui();
    Lv2Ui(const Lv2Ui&) = delete;
    Lv2Ui& operator=(const Lv2Ui&) = delete;

    // A control port's value (format 0, one float); audio ports, the
    // latency port and other formats are ignored.
    void portEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
    // The host's idle call: the window's events, the editor's timer steps
    // and repaints. 0 while the window is there.
    int idle();

    VSTGUI::VST3Editor* editor() const { return editor_.get(); }

private:
    // The host side of the editor's IPlugFrame: a size the editor asks for
    // goes to the host through ui:resize.
    class HostFrame final : public Steinberg::IPlugFrame {
    public:
        explicit HostFrame(const LV2UI_Resize* resize) : resize_(resize) {}
        Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
        // Tells the host the editor's size.
        void announce(int width, int height) const;
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount_; }
        Steinberg::uint32 PLUGIN_API release() override { return refCount_ > 1 ? --refCount_ : 1; }

    private:
        const LV2UI_Resize* resize_;
        Steinberg::uint32 refCount_ = 1;
    };

    Lv2Ui(const PortLayout& ports, LV2UI_Write_Function write, LV2UI_Controller controller,
          const LV2UI_Touch* touch, const LV2UI_Resize* resize);
    bool open(const char* bundlePath, void* parent, double scaleFactor);
    void close();

    const PortLayout ports_;
    // Declared first, destroyed last: the controller and the editor hold them.
    PortEditHandler handler_;
    HostFrame hostFrame_;
    Steinberg::IPtr<PlugController> controller_;
    Steinberg::IPtr<VSTGUI::VST3Editor> editor_;
};

} // namespace qz::lv2
