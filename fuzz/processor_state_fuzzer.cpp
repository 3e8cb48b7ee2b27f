// The processor's state reader on fuzzed bytes: setState, while inactive and
// while active, must answer kResultOk exactly for streams of at least 60
// bytes, take the record over bit for bit, write a whole 60-byte record from
// getState afterwards and keep processing finite audio into finite audio with
// meters in [0, 1].
#include "fuzzsupport.h"

#include "parameters/parametervalues.h"
#include "processor/plugprocessor.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Collects the meter points the processor sends and checks them.
class MeterSink final : public IParameterChanges, public IParamValueQueue {
public:
    int32 PLUGIN_API getParameterCount() override { return 0; }
    IParamValueQueue* PLUGIN_API getParameterData(int32) override { return nullptr; }
    // Every meter id gets this same object as its queue at index 0, so one addPoint checks the
    // points of all meters; the id itself is checked here.
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override {
        // The five meters (7 to 11) and Reduction (13).
        qz::fuzz::check((id >= 7 && id <= 11) || id == 13, "output change for a parameter that is no meter");
        index = 0;
        return this;
    }
    ParamID PLUGIN_API getParameterId() override { return 0; }
    int32 PLUGIN_API getPointCount() override { return 0; }
    tresult PLUGIN_API getPoint(int32, int32&, ParamValue&) override { return kResultFalse; }
    // The offset is ignored and each point is accepted at index 0, so the processor never sees a
    // refused point and keeps sending the rest.
    tresult PLUGIN_API addPoint(int32, ParamValue value, int32& index) override {
        qz::fuzz::check(value >= 0.0 && value <= 1.0, "meter value outside [0, 1]");
        index = 0;
        return kResultOk;
    }
    // The sink lives on processSine's stack for one call, so reference counting is a no-op that
    // always answers 1.
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Both the sine arrays and the announced maxSamplesPerBlock use this size, so the two blocks
// processed (256 and 200 samples) never exceed it.
constexpr int32 kMaxFrames = 256;

// Two sines, made once: every execution processes the same input.
struct Sines {
    std::array<float, kMaxFrames> left{}, right{};
    // Amplitudes 0.8 and 0.3 keep every input sample within +-1, so any non-finite output comes
    // from the loaded settings, not the input.
    Sines() {
        for (int32 i = 0; i < kMaxFrames; ++i) {
            left[i] = static_cast<float>(0.8 * std::sin(0.05 * i));
            right[i] = static_cast<float>(0.3 * std::sin(0.11 * i));
        }
    }
};

void processSine(qz::PlugProcessor& processor, int32 n) {
    static const Sines sines;
    // Copying into locals keeps the shared static sines unchanged even if process writes into its
    // input buffers.
    std::array<float, kMaxFrames> inL = sines.left, inR = sines.right, outL{}, outR{};
    float* ins[] = {inL.data(), inR.data()};
    float* outs[] = {outL.data(), outR.data()};
    AudioBusBuffers in{}, out{};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = ins;
    out.channelBuffers32 = outs;
    MeterSink meters;
    // inputParameterChanges stays null, so only the loaded state decides the parameters during
    // these blocks.
    ProcessData data;
    data.symbolicSampleSize = kSample32;
    data.numSamples = n;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.outputParameterChanges = &meters;
    qz::fuzz::check(processor.process(data) == kResultOk, "process did not answer kResultOk");
    // Only the first n samples are checked; the rest of each output array keeps its zero
    // initialisation.
    for (int32 i = 0; i < n; ++i)
        qz::fuzz::check(std::isfinite(outL[i]) && std::isfinite(outR[i]), "finite input gave non-finite output");
}

// The size is not checked here; checkTakenOver and the later comparisons rely on it.
std::vector<uint8_t> stateOf(qz::PlugProcessor& processor) {
    MemoryStream stream;
    qz::fuzz::check(processor.getState(&stream) == kResultOk, "getState failed");
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.getData());
    return {bytes, bytes + stream.getSize()};
}

// The record getState writes after a successful load of `input`.
void checkTakenOver(const std::vector<uint8_t>& written, const uint8_t* input, size_t size) {
    // Record layout as checked: bytes 0-7 zero, 8-51 copied unchanged, then two int32 switches at
    // 52 and 56, each written as 1 when the input is above 0 and 0 otherwise (input -3 gives 0, 7
    // gives 1).
    qz::fuzz::check(written.size() == qz::kStateSize, "getState did not write the whole record");
    for (int i = 0; i < 8; ++i)
        qz::fuzz::check(written[i] == 0, "reserved word not written as 0");
    qz::fuzz::check(std::memcmp(written.data() + 8, input + 8, 44) == 0,
                    "normalized values or soft knee not kept bit for bit");
    int32_t look = 0, bypass = 0, lookIn = 0, bypassIn = 0;
    std::memcpy(&look, written.data() + 52, 4);
    std::memcpy(&bypass, written.data() + 56, 4);
    std::memcpy(&lookIn, input + 52, 4);
    std::memcpy(&bypassIn, input + 56, 4);
    qz::fuzz::check(look == (lookIn > 0 ? 1 : 0) && bypass == (bypassIn > 0 ? 1 : 0), "switches not read as > 0");

    // The extension: taken when whole and tagged, else the defaults.
    uint32_t tag = 0;
    // The tag is read only when the input holds at least kStateSize bytes; otherwise it stays 0
    // and the extension counts as absent.
    if (size >= static_cast<size_t>(qz::kStateSize))
        std::memcpy(&tag, input + 60, 4);
    // Both halves matter: a tag with the right high 16 bits but a low half of 0 still means the
    // defaults are expected.
    const bool extended = (tag & 0xFFFF0000u) == qz::kStateExtensionTag && (tag & 0xFFFFu) >= 1;
    int32_t sidechain = 0, sidechainIn = 0;
    // The starting input values are the defaults a record without a taken extension must hold:
    // Sidechain 0, Mix 1.0.
    double mix = 0, mixIn = 1.0;
    std::memcpy(&sidechain, written.data() + 64, 4);
    std::memcpy(&mix, written.data() + 68, 8);
    if (extended) {
        std::memcpy(&sidechainIn, input + 64, 4);
        std::memcpy(&mixIn, input + 68, 8);
    }
    qz::fuzz::check(sidechain == (sidechainIn > 0 ? 1 : 0), "Sidechain not read as > 0, or not defaulted");
    // Comparing the bytes rather than the doubles demands bit equality, so a NaN Mix must be kept
    // with its exact bits.
    qz::fuzz::check(std::memcmp(&mix, &mixIn, 8) == 0, "Mix not kept bit for bit, or not defaulted");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool complete = size >= static_cast<size_t>(qz::kStateRecordSize);
    // Each input is loaded into a fresh processor twice, first while inactive and then while
    // active.
    for (const bool active : {false, true}) {
        auto processor = owned(new qz::PlugProcessor);
        qz::fuzz::check(processor->initialize(nullptr) == kResultOk, "initialize failed");
        ProcessSetup setup{kRealtime, kSample32, kMaxFrames, 48000.0};
        qz::fuzz::check(processor->setupProcessing(setup) == kResultOk, "setupProcessing failed");
        if (active)
            processor->setActive(true);
        // Kept to prove that a refused load leaves every setting as it was.
        const auto before = stateOf(*processor);

        const tresult result = processor->setState(qz::fuzz::streamOf(data, size));
        qz::fuzz::check(result == (complete ? kResultOk : kResultFalse), "setState answered wrongly for the size");
        const auto written = stateOf(*processor);
        if (complete)
            checkTakenOver(written, data, size);
        else
            qz::fuzz::check(written == before, "a refused state changed the settings");

        // The inactive run is activated only after the load, so both runs process audio with the
        // loaded state.
        if (!active)
            processor->setActive(true);
        processSine(*processor, kMaxFrames);
        processSine(*processor, 200);
        // Processing must not alter the settings: the state after two blocks must equal the one
        // written right after the load.
        qz::fuzz::check(stateOf(*processor) == written, "processing changed the loaded settings");
        processor->setActive(false);
        processor->terminate();
    }
    return 0;
}
