// Parameter application: every setting, coefficient and the knee curve from
// the whole record. The running state is left alone, so new times act from
// the next sample and threshold and output gain glide. What depends only on
// values that did not change since the last run is kept, not recomputed: the
// result is the same, and a host that resends unchanged values every block
// costs next to nothing.
#include "enginestate.h"
#include "parameters/parameterset.h"

#include <cmath>

namespace qz {

namespace {
// ln(max / min) of the exponential mappings, as toPlain computes it, once:
// the audio thread runs this per block under automation.
const double kReleaseSpan = std::log(kParameterSet[kRelease].max / kParameterSet[kRelease].min);
const double kRatioSpan = std::log(kParameterSet[kRatio].max / kParameterSet[kRatio].min);

// toPlain of an exponential parameter, with its span given.
double exponentialPlain(const ParameterDefinition& d, double span, double normalized) {
    return d.min * std::exp(normalized * span);
}
} // namespace

void Engine::applyParameters(const ParameterValues& values, bool prime) {
    // Limited to [0, 1] (NaN to the default): damaged states then still give
    // strictly increasing spline knots.
    const ParameterValues v = values.limited();
    EngineSettings& p = s->settings;
    AppliedValues& last = s->applied;
    const double rate = s->sampleRate;
    const bool all = !last.valid || last.sampleRate != rate;
    if (all || !(last.values == v) || p.kneeMode != (values.softKnee == 1 ? 1 : 0))
        ++s->settingsGeneration;
    const auto changed = [&](double ParameterValues::*field) { return all || last.values.*field != v.*field; };
    // What the curve and the smoothers need, kept in locals: read back from
    // the settings right after being stored there, two of them at a time,
    // they stalled on the stores on every call.
    double thresholdDb = p.thresholdDb, thresholdLinear = p.thresholdLinear;
    double outputGainLinear = p.outputGainLinear, slope = p.slope;

    if (changed(&ParameterValues::attack)) {
        p.attackMs = toPlain(kParameterSet[kAttack], v.attack);
        p.coef.attack = p.attackMs == 0.0 ? OnePole{1.0, 0.0} : makeOnePole(p.attackMs, rate);
        p.attackPowers = PolePowers8::of(p.coef.attack.pole);
    }
    if (changed(&ParameterValues::release)) {
        p.releaseMs = exponentialPlain(kParameterSet[kRelease], kReleaseSpan, v.release);
        p.coef.release = makeOnePole(p.releaseMs, rate);
        p.releasePowers = PolePowers8::of(p.coef.release.pole);
    }
    if (all) {
        p.coef.rms = makeOnePole(EngineTimes::kRmsMs, rate);
        p.rmsPowers = PolePowers8::of(p.coef.rms.pole);
    }
    if (changed(&ParameterValues::ratio))
        p.slope = slope = 1.0 / exponentialPlain(kParameterSet[kRatio], kRatioSpan, v.ratio);
    // Soft knee is the value 1 only; any other value is the hard knee.
    const int32_t kneeMode = values.softKnee == 1 ? 1 : 0;
    p.kneeMode = kneeMode;
    p.lookAheadOn = v.lookAhead;
    if (changed(&ParameterValues::threshold)) {
        p.thresholdDb = thresholdDb = toPlain(kParameterSet[kThreshold], v.threshold);
        p.thresholdLinear = thresholdLinear = std::pow(10.0, thresholdDb * 0.05);
    }
    p.mix = v.mix;
    if (changed(&ParameterValues::outputGain))
        p.outputGainLinear = outputGainLinear =
            std::pow(10.0, toPlain(kParameterSet[kOutputGain], v.outputGain) * 0.05);

    // The curve of the knee in force; the soft knee's parts only where their
    // threshold or slope moved since they were last prepared.
    if (kneeMode != 1) {
        prepareGainCurve(p.curve, thresholdDb, slope, kneeMode);
    } else {
        const bool thresholdMoved = !last.softCurveValid || last.softCurveThresholdDb != thresholdDb;
        if (thresholdMoved || last.softCurveSlope != slope)
            prepareSoftKneePolynomials(p.curve, thresholdDb, slope);
        if (thresholdMoved)
            prepareSoftKneeBounds(p.curve, thresholdLinear);
        last.softCurveValid = true;
        last.softCurveThresholdDb = thresholdDb;
        last.softCurveSlope = slope;
    }

    last.valid = true;
    last.sampleRate = rate;
    last.values = v;
    if (prime) {
        s->smoothedOutputGain = outputGainLinear;
        s->smoothedThreshold = thresholdLinear;
        // The vector loops glide from their grid's copy of the smoothers: a
        // step begun later starts from the primed values too.
        s->grid.gainTarget = outputGainLinear;
        s->grid.gainOffset = 0.0;
        s->grid.thresholdTarget = thresholdLinear;
        s->grid.thresholdOffset = 0.0;
        s->smoothedMix = v.mix;
        s->grid.mixTarget = v.mix;
        s->grid.mixOffset = 0.0;
    }
}

} // namespace qz
