// Parameter application: every setting, coefficient and the knee curve from
// the whole record, in a fixed order. The running state is left alone, so
// new times act from the next sample and threshold and output gain glide.
#include "enginestate.h"
#include "parameters/parameterset.h"

#include <cmath>

namespace qz {

void Engine::applyParameters(const ParameterValues& values, bool prime) {
    // Limited to [0, 1] (NaN to the default): damaged states then still give
    // strictly increasing spline knots.
    const ParameterValues v = values.limited();
    EngineSettings& p = s->settings;

    p.attackMs = toPlain(kParameterSet[kAttack], v.attack);
    p.releaseMs = toPlain(kParameterSet[kRelease], v.release);
    const double outputGainDb = toPlain(kParameterSet[kOutputGain], v.outputGain);
    p.slope = 1.0 / toPlain(kParameterSet[kRatio], v.ratio);
    // Soft knee is the value 1 only; any other value is the hard knee.
    p.kneeMode = values.softKnee == 1 ? 1 : 0;
    p.lookAheadOn = v.lookAhead;
    const double thresholdDb = toPlain(kParameterSet[kThreshold], v.threshold);

    const double rate = s->sampleRate;
    p.coef.rms = makeOnePole(EngineTimes::kRmsMs, rate);
    p.coef.attack = p.attackMs == 0.0 ? OnePole{1.0, 0.0} : makeOnePole(p.attackMs, rate);
    p.coef.release = makeOnePole(p.releaseMs, rate);

    prepareGainCurve(p.curve, thresholdDb, p.slope, p.kneeMode);

    p.outputGainLinear = std::pow(10.0, outputGainDb * 0.05);
    p.thresholdLinear = std::pow(10.0, thresholdDb * 0.05);
    if (prime) {
        s->smoothedOutputGain = p.outputGainLinear;
        s->smoothedThreshold = p.thresholdLinear;
    }
}

} // namespace qz
