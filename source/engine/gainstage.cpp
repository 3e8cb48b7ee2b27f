/*
 * Applies the gain curve to a block piece in the scratch space, four samples per step, and writes
 * each gained, output-scaled sample back over the delayed one. One body is built twice, plainly
 * and for AVX2 with FMA, and selectGainStage picks the copy by probing the CPU. The settled flag
 * is tested once per call: settled blocks use a broadcast threshold and output gain, others load
 * both per sample. Gains come from exp(E ln u), and a group of four with no active lane skips the
 * logarithms.
 */
#include "gainstage.h"

#include "vectormath.h"

#include <cmath>

namespace qz {
namespace {

using namespace vmath;

constexpr double kDbPerNeper = 8.6858896380650365530; // 20 / ln 10: 20 log10(e) = ln(e) * this

// pow(u, E) as exp(E ln u): the same value to about 1e-15 relative. With a
// settled threshold ln u = ln e - ln theta takes one logarithm per sample
// for the soft knee instead of two.
template <bool Settled>
__attribute__((always_inline)) inline void gainStageBody(const BlockScratch& b, int32_t numSamples,
                                                          const GainCurve& c, bool softKnee) {
    const V4d one = broadcast(1.0);
    // One logarithm per call; the gliding path never reads it, so it is left at zero there.
    const double settledLog = Settled ? std::log(b.settledThreshold) : 0.0;
    for (int32_t i = 0; i < numSamples; i += 4) {
        const V4d theta = Settled ? broadcast(b.settledThreshold) : load(b.threshold + i);
        const V4d e = load(b.envelope + i);
        V4d g = one;
        if (softKnee) {
            // Soft knee lanes at or below kneeLowLinear keep unity gain, as referenceGain returns
            // 1 there.
            const V4i active = e > broadcast(c.kneeLowLinear);
            if (!none(active)) {
                const V4i middle = e <= broadcast(c.kneeHighLinear);
                // Per lane, the middle polynomial up to kneeHighLinear and the upper one above it,
                // the same region choice as referenceGain.
                const V4d e0 = select(middle, broadcast(c.kneeMiddle[0]), broadcast(c.kneeUpper[0]));
                const V4d e1 = select(middle, broadcast(c.kneeMiddle[1]), broadcast(c.kneeUpper[1]));
                const V4d e2 = select(middle, broadcast(c.kneeMiddle[2]), broadcast(c.kneeUpper[2]));
                const V4d lnE = vlog(e);
                // ln e times 20 / ln 10 is 20 log10 e, the level in dB, so the one logarithm
                // serves both x and ln u.
                const V4d x = lnE * kDbPerNeper;
                const V4d exponent = (x * e2 + e1) * x + e0;
                // Settled: ln(e / theta) = ln e - ln theta, with no second logarithm.
                const V4d lnU = Settled ? lnE - settledLog : vlog(e * (1.0 / theta));
                g = select(active, vexp(exponent * lnU), one);
            }
        } else {
            // The hard knee compares with this sample's theta, as referenceGain compares with the
            // gliding threshold.
            const V4i active = e > theta;
            if (!none(active)) {
                const V4d u = e * (1.0 / theta);
                g = select(active, vexp(c.hardExponent * vlog(u)), one);
            }
        }
        const V4d outputGain = Settled ? broadcast(b.settledOutputGain) : load(b.outputGain + i);
        store(b.left + i, outputGain * (load(b.left + i) * g));
        store(b.right + i, outputGain * (load(b.right + i) * g));
    }
}

__attribute__((always_inline)) inline void gainStageBody(const BlockScratch& b, int32_t numSamples,
                                                          const GainCurve& c, bool softKnee) {
    // Branching here keeps the settled test out of the per-sample loop.
    if (b.smoothersSettled)
        gainStageBody<true>(b, numSamples, c, softKnee);
    else
        gainStageBody<false>(b, numSamples, c, softKnee);
}

void gainStageGeneric(const BlockScratch& b, int32_t numSamples, const GainCurve& c, bool softKnee) {
    gainStageBody(b, numSamples, c, softKnee);
}

// The target attribute lets the inlined body use AVX2 and FMA in this copy only.
__attribute__((target("avx2,fma"))) void gainStageAvx2(const BlockScratch& b, int32_t numSamples,
                                                       const GainCurve& c, bool softKnee) {
    gainStageBody(b, numSamples, c, softKnee);
}

} // namespace

GainStage genericGainStage() { return gainStageGeneric; }

GainStage selectGainStage() {
    // Fills the CPU feature data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return gainStageAvx2;
    return gainStageGeneric;
}

bool isAboveThreshold(double envelope, double smoothedThreshold, double thresholdLinear, const GainCurve& curve,
                      bool softKnee) {
    if (!softKnee)
        return envelope > smoothedThreshold;
    if (envelope <= curve.kneeLowLinear)
        return false;
    if (envelope <= curve.kneeHighLinear)
        return envelope >= thresholdLinear; // the target, not the gliding threshold
    return true;
}

} // namespace qz
