#include "processorcore.h"

#include <algorithm>

namespace qz {
namespace {

void runEngine(Engine& engine, const float* const* in, float* const* out, int32_t n, const float* const* key) {
    engine.processBlock32(in, out, n, key);
}
void runEngine(Engine& engine, const double* const* in, double* const* out, int32_t n, const double* const* key) {
    engine.processBlock64(in, out, n, key);
}

} // namespace

ProcessorCore::ProcessorCore() : shared_(values_) {}

void ProcessorCore::activate(int32_t maxBlockSize) {
    adoptPostedState();
    // Scratch space follows the announced block size; larger blocks are
    // processed in pieces, so an absurd announcement is limited.
    // On failure (no memory for the delay line or the bypass history) the
    // engine stays unready: blocks pass through.
    if (engine_.activate(std::clamp<int32_t>(maxBlockSize, 1, 1 << 16), values_) &&
        !bypass_.prepare(engine_, values_.bypass))
        engine_.deactivate();
    silentSamples_ = engine_.delaySamples(); // the delay line starts silent
    active_ = true;
}

void ProcessorCore::deactivate() {
    active_ = false;
    engine_.deactivate();
    bypass_.release();
}

void ProcessorCore::skipSilentBlock() {
    bypass_.setTarget(values_.bypass, engine_);
    bypass_.settle(engine_);
    engine_.clearMeters();
}

template <typename Sample>
void ProcessorCore::processPiece(const Sample* const* in, Sample* const* out, int32_t n, const Sample* const* key) {
    if (bypass_.idle()) {
        runEngine(engine_, in, out, n, key);
        return;
    }
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < n; ++i)
            dry_[c][i] = static_cast<double>(in[c][i]);
    runEngine(engine_, in, out, n, key);
    const double* const dry[2] = {dry_[0], dry_[1]};
    bypass_.mix(out, dry, n);
}

template <typename Sample>
void ProcessorCore::process(const Sample* const* in, Sample* const* out, int32_t numSamples, bool inputSilent,
                            const Sample* const* key, bool keySilent) {
    // Mono: its one channel as both, which the engine and Bypass take as mono.
    const Sample* const monoIn[2] = {in[0], in[0]};
    Sample* const monoOut[2] = {out[0], out[0]};
    if (engine_.channelCount() == 1) {
        in = monoIn;
        out = monoOut;
    }
    // The key only while Sidechain is External; Internal ignores it.
    if (!values_.sidechain)
        key = nullptr;
    const Sample* silence[2] = {reinterpret_cast<const Sample*>(zeros_), reinterpret_cast<const Sample*>(zeros_)};
    const bool keyAsSilence = key && keySilent;
    bypass_.setTarget(values_.bypass, engine_);
    if (!inputSilent && !keyAsSilence && bypass_.idle()) {
        // Audio, not bypassed: the engine alone, the whole block at once.
        silentSamples_ = 0;
        runEngine(engine_, in, out, numSamples, key);
        return;
    }
    if (keyAsSilence)
        key = silence;
    // Samples of this block that still bring what the delay line held.
    int32_t audible = numSamples;
    if (inputSilent) {
        const int64_t left = std::max<int64_t>(engine_.delaySamples() - silentSamples_, 0);
        audible = static_cast<int32_t>(std::min<int64_t>(numSamples, left));
        in = silence;
        silentSamples_ += numSamples;
    } else {
        silentSamples_ = 0;
    }
    // In pieces the scratch space holds; the meters of the whole block: the
    // over flags of every piece, the levels and the above flag at its end,
    // the largest reduction and lift of any piece.
    MeterValues meters;
    for (int32_t offset = 0; offset < numSamples;) {
        const int32_t n = std::min(numSamples - offset, kPiece);
        const Sample* const pieceIn[2] = {in[0] + (inputSilent ? 0 : offset), in[1] + (inputSilent ? 0 : offset)};
        Sample* const pieceOut[2] = {out[0] + offset, out[1] + offset};
        const Sample* const pieceKey[2] = {key ? key[0] + (keyAsSilence ? 0 : offset) : nullptr,
                                           key ? key[1] + (keyAsSilence ? 0 : offset) : nullptr};
        processPiece(pieceIn, pieceOut, n, key ? pieceKey : nullptr);
        const MeterValues& piece = engine_.meters();
        meters = {piece.vuIn,
                  piece.vuOut,
                  meters.overIn || piece.overIn,
                  meters.overOut || piece.overOut,
                  piece.above,
                  std::max(meters.reductionDb, piece.reductionDb),
                  std::max(meters.liftDb, piece.liftDb)};
        offset += n;
    }
    engine_.setMeters(meters);
    if (audible < numSamples) {
        // The delay line gave up its audio: what the engine makes of
        // silence's offsets is not output.
        for (int c = 0; c < 2; ++c)
            std::fill(out[c] + audible, out[c] + numSamples, Sample(0));
        if (engine_.isAtRest())
            bypass_.settle(engine_);
    }
    if (values_.bypass)
        engine_.clearMeters();
}

template void ProcessorCore::process<float>(const float* const*, float* const*, int32_t, bool, const float* const*,
                                            bool);
template void ProcessorCore::process<double>(const double* const*, double* const*, int32_t, bool,
                                             const double* const*, bool);

void ProcessorCore::loadState(const ParameterValues& loaded) {
    shared_.post(loaded);
    // While processing runs the audio thread takes the record at its next
    // block; otherwise nobody else touches the settings and it applies now.
    if (!active_)
        adoptPostedState();
}

void ProcessorCore::reapplyIfInactive() {
    if (!active_)
        if (!adoptPostedState())
            engine_.applyParameters(values_, false);
}

bool ProcessorCore::adoptPostedState() {
    if (!takePostedState())
        return false;
    engine_.applyParameters(values_, false);
    shared_.publish(values_);
    return true;
}

} // namespace qz
