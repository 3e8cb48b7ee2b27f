#pragma once
// The plug-in's own editor, built offscreen from the shipped description,
// its controller reporting to a recording component handler.

#include "editortesting.h"

#include "controller/plugcontroller.h"
#include "ui/plugin-bindings/resourcesfolder.h"
#include "ui/plugin-bindings/vst3editor.h"

namespace qz::testing {

class PluginEditor : public ::testing::Test {
protected:
    void SetUp() override {
        VSTGUI::setResourcesFolder(QZ_RESOURCE_DIR);
        ASSERT_EQ(controller->initialize(context), Steinberg::kResultOk);
        controller->setComponentHandler(handler);
        editor = Steinberg::owned(new VSTGUI::VST3Editor(controller, "view", "plug.uidesc"));
        ASSERT_TRUE(editor->open());
        frame = editor->getFrame();
    }
    void TearDown() override {
        editor = nullptr;
        controller->terminate();
        VSTGUI::setResourcesFolder("");
    }
    // The first view of class T bound to the parameter.
    template <typename T>
    T* bound(Steinberg::Vst::ParamID id) {
        std::vector<T*> all;
        collect(frame, all);
        for (T* view : all) {
            Steinberg::Vst::ParamID boundId = 0;
            if (editor->getBoundParameter(view, boundId) && boundId == id)
                return view;
        }
        return nullptr;
    }

    Steinberg::IPtr<Steinberg::FObject> context = Steinberg::owned(new Steinberg::FObject);
    Steinberg::IPtr<PlugController> controller = Steinberg::owned(new PlugController);
    Steinberg::IPtr<RecordingHandler> handler = Steinberg::owned(new RecordingHandler);
    Steinberg::IPtr<VSTGUI::VST3Editor> editor;
    VSTGUI::CFrame* frame {nullptr};
};

} // namespace qz::testing
