/*
 * Builds the compressor's custom views by the name the UI description gives them. TransferCurve
 * and LevelHistory each own a ParameterFeed, which calls a lambda with a parameter id and its
 * normalized value; the lambda turns that value into plain dB or meter dB and pushes it into the
 * view. ReductionMeter takes only the Reduction parameter's range and gets no feed.
 */
#include "compressionviews.h"

#include "levelhistoryview.h"
#include "parameterfeed.h"
#include "parameters/parameterset.h"
#include "reductionmeter.h"
#include "transfercurveview.h"

#include <cstring>
#include <memory>

namespace qz {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The IN and OUT meters' reading: 1 + L / 60 for L from -60 to 0 dB.
double meterDb(double normalized) { return (normalized - 1.0) * 60.0; }

// Maps a normalized value to plain through the parameter table's own entry for the id.
double plain(ParamID id, double normalized) { return toPlain(kParameterSet[id], normalized); }

// A view with the feed that keeps it current; the feed goes first.
template <typename View>
class Fed final : public View {
public:
    using View::View;
    IPtr<ParameterFeed> feed;
};

} // namespace

VSTGUI::CView* createCompressionView(const char* name, EditController& controller) {
    if (!name)
        return nullptr;
    if (std::strcmp(name, "TransferCurve") == 0) {
        // The view starts with an empty size; the editor sets the size from the UI description.
        auto* view = new Fed<TransferCurveView>(VSTGUI::CRect());
        struct Settings {
            // These values stand until the feed reports the parameters.
            double threshold = -20, ratio = 4;
            bool soft = false;
        };
        // Shared so that every copy of the lambda updates one set of settings, and the curve
        // always gets all three values together.
        auto settings = std::make_shared<Settings>();
        // The lambda holds the raw view pointer; this is sound only because the feed is a member
        // of that same view.
        view->feed = owned(new ParameterFeed(controller, {kThreshold, kRatio, kSoftKnee, kVuIn},
                                             [view, settings](ParamID id, double value) {
                                                 switch (id) {
                                                 case kThreshold:
                                                     settings->threshold = plain(id, value);
                                                     break;
                                                 case kRatio:
                                                     settings->ratio = plain(id, value);
                                                     break;
                                                 case kSoftKnee:
                                                     // A normalized value of 0.5 or more counts as soft
                                                     // knee on.
                                                     settings->soft = value >= 0.5;
                                                     break;
                                                 case kVuIn:
                                                     // The input reading moves only the signal's dot, for
                                                     // example 0.75 to -15 dB, and skips setSettings.
                                                     view->setInputLevel(meterDb(value));
                                                     return;
                                                 default:
                                                     return;
                                                 }
                                                 // Reached only after Threshold, Ratio or Soft Knee
                                                 // changes.
                                                 view->setSettings(settings->threshold, settings->ratio,
                                                                   settings->soft);
                                             }));
        return view;
    }
    if (std::strcmp(name, "LevelHistory") == 0) {
        auto* view = new Fed<LevelHistoryView>(VSTGUI::CRect());
        // Each reading goes to its own setter; the view folds it into its pending column.
        view->feed = owned(new ParameterFeed(controller, {kVuIn, kVuOut, kReduction}, [view](ParamID id, double value) {
            if (id == kVuIn)
                view->setInputLevel(meterDb(value));
            else if (id == kVuOut)
                view->setOutputLevel(meterDb(value));
            else if (id == kReduction)
                view->setReduction(plain(id, value));
        }));
        return view;
    }
    if (std::strcmp(name, "ReductionMeter") == 0) {
        const ParameterDefinition& reduction = kParameterSet[kReduction];
        // The meter gets the Reduction parameter's plain range from the table.
        return new ReductionMeter(VSTGUI::CRect(), reduction.min, reduction.max);
    }
    return nullptr;
}

} // namespace qz
