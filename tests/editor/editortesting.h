#pragma once
// What the editor tests share: descriptions from text, a recording
// component handler, and small view-tree helpers.

#include "ui/lib/cframe.h"
#include "ui/lib/controls/ccontrol.h"
#include "ui/lib/uidescription.h"

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qz::testing {

// A description holding one template "view" of the given size around body.
inline std::string descriptionText(const std::string& body, const std::string& extraSections = {},
                                   const std::string& size = "300, 200") {
    return "<vstgui-ui-description version=\"1\">" + extraSections
           + "<control-tags><control-tag name=\"Attack\" tag=\"0\"/><control-tag name=\"Threshold\" tag=\"2\"/>"
             "<control-tag name=\"VuIn\" tag=\"7\"/><control-tag name=\"NoParameter\" tag=\"99\"/>"
             "<control-tag name=\"Bypass\" tag=\"12\"/></control-tags>"
             "<template name=\"view\" class=\"CViewContainer\" size=\""
           + size + "\">" + body + "</template></vstgui-ui-description>";
}

// Builds the template "view" of text into a frame; null when that fails.
struct BuiltViews {
    VSTGUI::UIDescription description;
    std::unique_ptr<VSTGUI::CFrame, void (*)(VSTGUI::CFrame*)> frame {nullptr, [](VSTGUI::CFrame* f) { VSTGUI::CView::destroy(f); }};
};

inline bool buildViews(BuiltViews& built, const std::string& text, VSTGUI::IController* controller = nullptr) {
    if (!built.description.parseText(text, "."))
        return false;
    VSTGUI::CView* root = built.description.createView("view", controller);
    if (!root)
        return false;
    built.frame.reset(new VSTGUI::CFrame(root->getViewSize()));
    built.frame->addView(root);
    return true;
}

// Depth-first list of the views of a class under view.
template <typename T>
void collect(VSTGUI::CView* view, std::vector<T*>& out) {
    if (auto* t = dynamic_cast<T*>(view))
        out.push_back(t);
    if (auto* container = dynamic_cast<VSTGUI::CViewContainer*>(view))
        for (VSTGUI::CView* child : container->getChildren())
            collect(child, out);
}
template <typename T>
T* first(VSTGUI::CView* view) {
    std::vector<T*> all;
    collect(view, all);
    return all.empty() ? nullptr : all.front();
}

// The centre of a view in frame coordinates.
inline VSTGUI::CPoint centreOf(const VSTGUI::CView* view) { return view->getAbsoluteRect().getCenter(); }

// Records what an editor sends to the host; answers context-menu requests
// with no menu but remembers the parameter asked for.
class RecordingHandler : public Steinberg::FObject,
                         public Steinberg::Vst::IComponentHandler,
                         public Steinberg::Vst::IComponentHandler3 {
public:
    struct Call {
        std::string what;
        Steinberg::Vst::ParamID id;
        double value;
    };
    std::vector<Call> calls;
    std::vector<long> menuRequests; // parameter id, or -1 for none

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override {
        calls.push_back({"begin", id, 0});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue v) override {
        calls.push_back({"perform", id, v});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override {
        calls.push_back({"end", id, 0});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }
    Steinberg::Vst::IContextMenu* PLUGIN_API createContextMenu(Steinberg::IPlugView*,
                                                               const Steinberg::Vst::ParamID* id) override {
        menuRequests.push_back(id ? static_cast<long>(*id) : -1);
        return nullptr;
    }

    OBJ_METHODS(RecordingHandler, FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::Vst::IComponentHandler)
        DEF_INTERFACE(Steinberg::Vst::IComponentHandler3)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

} // namespace qz::testing
