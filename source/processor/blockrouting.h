#pragma once
// The checks and plain copies around the engine: whether a block's buffers
// can be processed, whether the input is flagged silent, clearing and copying
// the channels whose output buffer is not the input buffer.

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstddef>
#include <cstdint>

namespace qz {

class BlockRouting {
public:
    // channels: what the processor runs, 2 (stereo) or 1 (mono).
    BlockRouting(const Steinberg::Vst::AudioBusBuffers& in, const Steinberg::Vst::AudioBusBuffers& out,
                 bool samples64, int32_t channels);

    // Both buses have at least `channels` channels with non-null buffers.
    bool usable() const;
    // The input bus alone has them.
    bool inputUsable() const;
    // Every input channel is flagged silent.
    bool inputSilent() const;
    // Fills with zeros every output channel that exists and is not its input.
    void clearOutputs(int32_t numSamples) const;
    // Copies input to output for every channel pair that exists and differs.
    void copyInputToOutput(int32_t numSamples) const;

private:
    void* inputChannel(int32_t i) const;
    void* outputChannel(int32_t i) const;

    const Steinberg::Vst::AudioBusBuffers& in;
    const Steinberg::Vst::AudioBusBuffers& out;
    const size_t sampleBytes;
    const int32_t channels;
};

} // namespace qz
