#pragma once
// The about panel's sub-controller: while the panel's on/off button is on,
// the panel's text label shows the product line ("2.1.0, VST3
// x86_64-linux", "2.1.0, LV2 x86_64-linux"); while it is off, the label is
// empty.
//
// The library owns it (attached to the panel's container) and destroys the
// container's children before it; it therefore also listens for the
// button's deletion, so that it never calls into a destroyed button.

#include "aboutline.h"
#include "ui/lib/controls/conoffbutton.h"
#include "ui/lib/controls/ctextlabel.h"
#include "ui/lib/icontroller.h"
#include "ui/lib/iviewlistener.h"

#include "base/source/fstring.h"

#include <cmath>

namespace qz {

template <typename ControllerType>
class PlugAboutController : public VSTGUI::IController, public VSTGUI::ViewListenerAdapter {
public:
    // formatName: the plug-in format the line names ("VST3", "LV2").
    explicit PlugAboutController(ControllerType* controller, const char* formatName = kAboutFormatName)
    : controller_(controller), formatName_(formatName), versionText_(kAboutVersionText),
      platformName_(kAboutPlatformName) {}

    ~PlugAboutController() override {
        if (label_)
            viewWillDelete(label_);
        if (button_)
            viewWillDelete(button_);
        if (controller_)
            controller_->removeAboutController(this);
    }

    PlugAboutController(const PlugAboutController&) = delete;
    PlugAboutController& operator=(const PlugAboutController&) = delete;

    void valueChanged(VSTGUI::CControl* control) override {
        if (!button_ || control != button_)
            return;
        // A button verified before any label has nowhere to show the text.
        if (!label_)
            return;
        const float value = button_->getValue();
        Steinberg::String text;
        if (value != 0.f && !std::isnan(value)) {
            text = versionText_;
            text.append(", ").append(formatName_).append(" ").append(platformName_);
        }
        text.toMultiByte(Steinberg::kCP_Utf8);
        label_->setText(text.text8() ? text.text8() : "");
    }

    VSTGUI::CView* verifyView(VSTGUI::CView* view, const VSTGUI::UIAttributes& /*attributes*/,
                              const VSTGUI::IUIDescription* /*description*/) override {
        if (auto* label = dynamic_cast<VSTGUI::CTextLabel*>(view)) {
            label_ = label;
            label_->registerViewListener(this);
            label_->setText("");
        }
        if (auto* button = dynamic_cast<VSTGUI::COnOffButton*>(view)) {
            button_ = button;
            button_->registerControlListener(this);
            button_->registerViewListener(this);
            valueChanged(button_);
        }
        return view;
    }

    void viewWillDelete(VSTGUI::CView* view) override {
        if (label_ && view == label_) {
            label_->unregisterViewListener(this);
            label_ = nullptr;
        }
        if (button_ && view == button_) {
            button_->unregisterControlListener(this);
            button_->unregisterViewListener(this);
            button_ = nullptr;
        }
    }

    VSTGUI::COnOffButton* getButton() const { return button_; }
    VSTGUI::CTextLabel* getLabel() const { return label_; }

private:
    ControllerType* controller_;
    VSTGUI::COnOffButton* button_ {nullptr};
    VSTGUI::CTextLabel* label_ {nullptr};
    Steinberg::String formatName_;
    Steinberg::String versionText_;
    Steinberg::String platformName_;
};

} // namespace qz
