/*
 * Wraps one block's main input and output buses. It checks that the first `channels` channels of
 * each bus have buffers, reads the input's silence flags, and clears or copies channels. The
 * sample width given at construction picks which pointer array of a bus is read and how many bytes
 * a sample takes. It holds references to the buses, so it must not outlive the ProcessData they
 * come from.
 */
#include "blockrouting.h"

#include <cstring>

namespace qz {

using namespace Steinberg::Vst;

BlockRouting::BlockRouting(const AudioBusBuffers& in, const AudioBusBuffers& out, bool samples64, int32_t channels)
    : in(in), out(out), sampleBytes(samples64 ? sizeof(double) : sizeof(float)), channels(channels) {}

// An index outside the bus, or a null pointer array, yields null; callers treat null as missing.
void* BlockRouting::inputChannel(int32_t i) const {
    if (i < 0 || i >= in.numChannels)
        return nullptr;
    // Both members of the union are arrays of pointers; the sample size
    // decides how the pointed-to samples are read.
    void** channels = sampleBytes == sizeof(double) ? reinterpret_cast<void**>(in.channelBuffers64)
                                                    : reinterpret_cast<void**>(in.channelBuffers32);
    return channels ? channels[i] : nullptr;
}

void* BlockRouting::outputChannel(int32_t i) const {
    if (i < 0 || i >= out.numChannels)
        return nullptr;
    void** channels = sampleBytes == sizeof(double) ? reinterpret_cast<void**>(out.channelBuffers64)
                                                    : reinterpret_cast<void**>(out.channelBuffers32);
    return channels ? channels[i] : nullptr;
}

bool BlockRouting::inputUsable() const {
    if (in.numChannels < channels)
        return false;
    for (int32_t i = 0; i < channels; ++i)
        if (!inputChannel(i))
            return false;
    return true;
}

bool BlockRouting::usable() const {
    // Output counts and buffers are tested only when the input already passes.
    if (!inputUsable() || out.numChannels < channels)
        return false;
    for (int32_t i = 0; i < channels; ++i)
        if (!outputChannel(i))
            return false;
    return true;
}

bool BlockRouting::inputSilent() const {
    const int32_t c = in.numChannels;
    // A bus with no channels counts as not silent.
    if (c <= 0)
        return false;
    // A mask of the low c bits. With c = 2 it is 0b11, so the input is silent only when both flags
    // are set. 64 or more channels take the full mask, because shifting a 64-bit value by 64 is
    // undefined.
    const uint64_t all = c >= 64 ? ~uint64_t{0} : (uint64_t{1} << c) - 1;
    return (in.silenceFlags & all) == all;
}

void BlockRouting::clearOutputs(int32_t numSamples) const {
    for (int32_t i = 0; i < out.numChannels; ++i) {
        void* dst = outputChannel(i);
        // An output that shares its input's buffer is left untouched.
        if (dst && dst != inputChannel(i))
            std::memset(dst, 0, sampleBytes * static_cast<size_t>(numSamples));
    }
}

void BlockRouting::copyInputToOutput(int32_t numSamples) const {
    for (int32_t i = 0; i < out.numChannels; ++i) {
        void* dst = outputChannel(i);
        void* src = inputChannel(i);
        // Identical buffers already hold the input, so they need no copy.
        if (dst && src && dst != src)
            std::memcpy(dst, src, sampleBytes * static_cast<size_t>(numSamples));
    }
}

} // namespace qz
