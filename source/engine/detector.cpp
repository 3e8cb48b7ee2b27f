/*
 * Runs the detector over a constant input and stops computing once a step no longer changes its
 * state.
 */
#include "detector.h"

namespace qz {

bool constantInputSteps(Detector& d, const DetectorCoefficients& c, double x, int32_t n, double* meanSquares,
                        double* levels, double* envelopes) {
    bool still = false;
    for (int32_t i = 0; i < n; ++i) {
        // Once a step has changed nothing, every later step would repeat it, so the stored values
        // are copied out unchanged.
        if (!still) {
            const Detector before = d;
            detectorStep(d, c, x, x);
            // The envelope's coefficient pair counts too: a switched pair would change the next
            // steps.
            still = d.meanSquare == before.meanSquare && d.detectorLevel == before.detectorLevel &&
                    d.previousDetectorLevel == before.previousDetectorLevel && d.envelope == before.envelope &&
                    d.envelopeCoef.gain == before.envelopeCoef.gain && d.envelopeCoef.pole == before.envelopeCoef.pole;
        }
        meanSquares[i] = d.meanSquare;
        levels[i] = d.detectorLevel;
        envelopes[i] = d.envelope;
    }
    return still;
}

} // namespace qz
