#pragma once
// The editor's views of what the compressor does, by the names the UI
// description gives them ("custom-view-name"): "TransferCurve" (the static
// curve with the signal's dot), "LevelHistory" (levels and reduction over
// the last seconds) and "ReductionMeter" (the gain reduction bar, a control
// the description binds to the Reduction parameter by its tag). The first
// two follow the parameters they show through the controller; null for any
// other name.

#include "ui/lib/cview.h"

namespace Steinberg::Vst {
class EditController;
}

namespace qz {

VSTGUI::CView* createCompressionView(const char* name, Steinberg::Vst::EditController& controller);

} // namespace qz
