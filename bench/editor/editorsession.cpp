/*
 * Implements the steps both platform sessions share: loading a bundle into a plug-in instance with
 * a controller and an editor view, attaching that view to a host window through a plug frame, and
 * tearing it down. A session calls createEditor, then attachEditor once its window exists, and
 * closeEditor in its destructor before its window goes.
 */
#include "editorsession.h"

#include "vst3host/module.h"

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

using namespace Steinberg;

namespace qz::bench {

bool EditorSession::createEditor(const std::string& bundle, double scale, std::string& why) {
    auto loaded = vst3host::Module::load(bundle);
    if (!loaded) {
        why = loaded.error();
        return false;
    }
    auto created = vst3host::PluginInstance::create(loaded.value());
    if (!created) {
        why = created.error();
        return false;
    }
    plugin_ = std::move(created.value());
    if (!plugin_->controller()) {
        why = plugin_->controllerError();
        return false;
    }
    // owned takes the returned view without adding a reference, since createView hands it over
    // already counted.
    view_ = owned(plugin_->controller()->createView(Vst::ViewType::kEditor));
    if (!view_) {
        why = "no editor";
        return false;
    }
    // Only views that support content scaling are told the scale; any other view keeps its own
    // size.
    if (FUnknownPtr<IPlugViewContentScaleSupport> scaling(view_); scaling)
        scaling->setContentScaleFactor(static_cast<float>(scale));
    view_->getSize(&size_);
    return true;
}

bool EditorSession::attachEditor(IPlugFrame& frame, void* parent, FIDString type, std::string& why) {
    view_->setFrame(&frame);
    if (view_->attached(parent, type) == kResultTrue)
        return true;
    why = "the editor refused the window";
    return false;
}

// View first, then the plug-in: removed comes before the frame is cleared, and the view is
// released before the instance it came from.
void EditorSession::closeEditor() {
    if (view_) {
        view_->removed();
        view_->setFrame(nullptr);
        view_ = nullptr;
    }
    plugin_.reset();
}

} // namespace qz::bench
