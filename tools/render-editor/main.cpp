// qz-render-editor: renders the plug-in's editor to a PNG without a display.
//
//   qz-render-editor [--scale S] [--resources DIR] [--set ID=VALUE]... [--about]
//                    [--focus ID] [--type ID=TEXT] [--play FILE] OUT.png
//
// --set gives a parameter a normalized value before rendering (meters
// included); --about switches the about panel's button on; --focus gives the
// keyboard focus to the first control of a parameter; --type opens the
// value field of a parameter and types TEXT into it. --play runs an audio
// file through the plug-in's processor with the settings given by --set and
// hands its meters to the editor 60 times a second of audio, each followed
// by a tick of the editor's timer, as a host and a window would while it
// plays: the picture shows the file's last moment, with the level history.
#include "controller/plugcontroller.h"
#include "parameters/parameterset.h"
#include "processor/processorcore.h"
#include "ui/lib/cframe.h"
#include "ui/lib/controls/conoffbutton.h"
#include "ui/lib/controls/ctextedit.h"
#include "ui/offscreen/offscreenrender.h"
#include "ui/plugin-bindings/resourcesfolder.h"
#include "ui/plugin-bindings/vst3editor.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Steinberg;

namespace {

int usage() {
    std::fprintf(stderr, "usage: qz-render-editor [--scale S] [--resources DIR] [--set ID=VALUE]... [--about]\n"
                         "                        [--focus ID] [--type ID=TEXT] [--play FILE] OUT.png\n");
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

// Plays the file through a processor core set as the editor's controller
// is, feeding the meters to the controller and ticking the frame once per
// sixtieth of a second of audio. False when the file cannot be read.
bool play(const std::string& path, qz::PlugController& controller, VSTGUI::CFrame& frame,
          const std::vector<std::pair<Vst::ParamID, double>>& values) {
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file || info.channels < 1 || info.samplerate <= 0) {
        if (file)
            sf_close(file);
        return false;
    }
    qz::ProcessorCore core;
    core.engine().setSampleRate(info.samplerate);
    for (const auto& [id, value] : values)
        if (id < qz::kParameterCount && !(qz::kParameterSet[id].flags & qz::ParamFlags::kIsReadOnly))
            core.store(id, value);
    const int block = std::max(1, info.samplerate / 60);
    core.activate(block);
    std::vector<float> frames(static_cast<size_t>(block) * info.channels);
    std::vector<float> left(block), right(block), outLeft(block), outRight(block);
    for (sf_count_t got; (got = sf_readf_float(file, frames.data(), block)) > 0;) {
        const auto n = static_cast<int32_t>(got);
        for (int32_t i = 0; i < n; ++i) {
            left[i] = frames[static_cast<size_t>(i) * info.channels];
            right[i] = frames[static_cast<size_t>(i) * info.channels + (info.channels > 1 ? 1 : 0)];
        }
        const float* ins[2] = {left.data(), right.data()};
        float* outs[2] = {outLeft.data(), outRight.data()};
        core.process<float>(ins, outs, n, false);
        const qz::MeterValues& m = core.engine().meters();
        controller.setParamNormalized(qz::kVuIn, m.vuIn);
        controller.setParamNormalized(qz::kVuOut, m.vuOut);
        controller.setParamNormalized(qz::kOverIn, m.overIn ? 1 : 0);
        controller.setParamNormalized(qz::kOverOut, m.overOut ? 1 : 0);
        controller.setParamNormalized(qz::kAbove, m.above ? 1 : 0);
        controller.setParamNormalized(qz::kReduction,
                                      qz::toNormalized(qz::kParameterSet[qz::kReduction], qz::reductionReading(m)));
        frame.tick();
    }
    sf_close(file);
    return true;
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
    std::string played;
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
        } else if (arg == "--play" && i + 1 < argc) {
            played = argv[++i];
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
        if (!played.empty() && !play(played, *controller, *editor->getFrame(), values)) {
            std::fprintf(stderr, "qz-render-editor: cannot read %s\n", played.c_str());
            result = 1;
        } else if (!VSTGUI::renderEditorToPng(*editor, scale, out)) {
            std::fprintf(stderr, "qz-render-editor: cannot render to %s\n", out.c_str());
            result = 1;
        }
    }
    editor->release();
    controller->terminate();
    controller->release();
    return result;
}
