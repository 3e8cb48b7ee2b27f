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
    BlockRouting(const Steinberg::Vst::AudioBusBuffers& in, const Steinberg::Vst::AudioBusBuffers& out,
                 bool samples64);

    // Both buses have at least two channels with non-null buffers.
    bool usable() const;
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
};

} // namespace qz
