// qz-render-editor: renders the plug-in's editor to a PNG without a display.
//
//   qz-render-editor [--scale S] [--resources DIR] [--set ID=VALUE]... [--about]
//                    [--focus ID] [--type ID=TEXT] OUT.png
//
// --set gives a parameter a normalized value before rendering (meters
// included); --about switches the about panel's button on; --focus gives the
// keyboard focus to the first control of a parameter; --type opens the
// value field of a parameter and types TEXT into it.
#include "controller/plugcontroller.h"
#include "ui/lib/cframe.h"
#include "ui/lib/controls/conoffbutton.h"
#include "ui/lib/controls/ctextedit.h"
#include "ui/offscreen/offscreenrender.h"
#include "ui/plugin-bindings/resourcesfolder.h"
#include "ui/plugin-bindings/vst3editor.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Steinberg;

namespace {

int usage() {
    std::fprintf(stderr, "usage: qz-render-editor [--scale S] [--resources DIR] [--set ID=VALUE]... [--about]\n"
                         "                        [--focus ID] [--type ID=TEXT] OUT.png\n");
    return 2;
}

VSTGUI::COnOffButton* findAboutButton(VSTGUI::CView* view) {
    if (auto* button = dynamic_cast<VSTGUI::COnOffButton*>(view); button && button->getTag() < 0)
        return button;
    if (auto* container = dynamic_cast<VSTGUI::CViewContainer*>(view))
        for (VSTGUI::CView* child : container->getChildren())
            if (auto* found = findAboutButton(child))
                return found;
    return nullptr;
}

// The first control bound to a parameter (of class T when given).
template <typename T = VSTGUI::CControl>
T* findBound(VSTGUI::VST3Editor& editor, VSTGUI::CView* view, Vst::ParamID id) {
    if (auto* control = dynamic_cast<T*>(view)) {
        Vst::ParamID bound = 0;
        if (editor.getBoundParameter(control, bound) && bound == id)
            return control;
    }
    if (auto* container = dynamic_cast<VSTGUI::CViewContainer*>(view))
        for (VSTGUI::CView* child : container->getChildren())
            if (auto* found = findBound<T>(editor, child, id))
                return found;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    double scale = 1.0;
    std::string resources = QZ_RESOURCE_DIR;
    std::string out;
    bool about = false;
    int focus = -1;
    int typeInto = -1;
    std::string typed;
    std::vector<std::pair<Vst::ParamID, double>> values;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scale" && i + 1 < argc) {
            scale = std::atof(argv[++i]);
        } else if (arg == "--resources" && i + 1 < argc) {
            resources = argv[++i];
        } else if (arg == "--set" && i + 1 < argc) {
            const std::string setting = argv[++i];
            const auto eq = setting.find('=');
            if (eq == std::string::npos)
                return usage();
            values.emplace_back(static_cast<Vst::ParamID>(std::atoi(setting.substr(0, eq).c_str())),
                                std::atof(setting.substr(eq + 1).c_str()));
        } else if (arg == "--about") {
            about = true;
        } else if (arg == "--focus" && i + 1 < argc) {
            focus = std::atoi(argv[++i]);
        } else if (arg == "--type" && i + 1 < argc) {
            const std::string setting = argv[++i];
            const auto eq = setting.find('=');
            if (eq == std::string::npos)
                return usage();
            typeInto = std::atoi(setting.substr(0, eq).c_str());
            typed = setting.substr(eq + 1);
        } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
            out = arg;
        } else {
            return usage();
        }
    }
    if (out.empty())
        return usage();

    VSTGUI::setResourcesFolder(resources);
    auto* controller = new qz::PlugController;
    controller->initialize(nullptr);
    for (const auto& [id, value] : values)
        controller->setParamNormalized(id, value);

    auto* editor = new VSTGUI::VST3Editor(controller, "view", "plug.uidesc");
    int result = 0;
    if (!editor->open()) {
        std::fprintf(stderr, "qz-render-editor: cannot build the editor from %s/plug.uidesc\n", resources.c_str());
        result = 1;
    } else {
        if (about)
            if (auto* button = findAboutButton(editor->getFrame())) {
                VSTGUI::CPoint where = button->getViewSize().getCenter();
                button->onMouseDown(where, VSTGUI::kLButton);
            }
        if (focus >= 0)
            editor->getFrame()->setFocusView(findBound(*editor, editor->getFrame(), static_cast<Vst::ParamID>(focus)));
        if (typeInto >= 0)
            if (auto* edit = findBound<VSTGUI::CTextEdit>(*editor, editor->getFrame(), static_cast<Vst::ParamID>(typeInto));
                edit && edit->openTextInput())
                for (unsigned char c : typed) {
                    VSTGUI::VstKeyCode key;
                    key.character = c;
                    editor->getFrame()->onKeyDown(key);
                }
        if (!VSTGUI::renderEditorToPng(*editor, scale, out)) {
            std::fprintf(stderr, "qz-render-editor: cannot render to %s\n", out.c_str());
            result = 1;
        }
    }
    editor->release();
    controller->terminate();
    controller->release();
    return result;
}
