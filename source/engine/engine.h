#pragma once
// The dynamics engine: delay line, linked RMS detector, envelope follower,
// gain computer, parameter smoothing and the meters' per-sample measurement.
// Plain C++ with no SDK type, so it can be tested and benchmarked alone.
//
// Threading: every call comes from one thread at a time. activate() and
// deactivate() are never called while a block is processed (the host's call
// order guarantees it); the block loops never allocate.

#include "parameters/parametervalues.h"
#include "onepole.h"

#include <cstdint>

namespace qz {

struct EngineState; // everything the engine holds (enginestate.h)

// The meter values measured during a block (reset at each block start).
struct MeterValues {
    double vuIn = 0.0;
    double vuOut = 0.0;
    bool overIn = false;
    bool overOut = false;
    bool above = false;
    // The gain the compressor applied (before the output gain), in dB, both
    // 0 or above: the largest reduction of the block as the meter holds it
    // (a new one at once, falling back over 400 ms), and the largest lift
    // above unity (the soft knee below the threshold, ratios below 1).
    double reductionDb = 0.0;
    double liftDb = 0.0;
};

// The Reduction meter's reading in dB: the lift less the reduction (-6.2 for
// 6.2 dB of reduction), limited to the range of the meter's parameter. The
// two are rarely both above 0, and then only while a held reduction falls
// back over a lift.
double reductionReading(const MeterValues& meters);

// The block loops come in several variants with the same results (to
// rounding): a plain per-sample reference and vector loops for the widths
// x86-64 CPUs offer. activate() picks the fastest the CPU runs.
enum class EngineCodePath : int32_t {
    Reference, // one sample at a time, the rules as written
    Sse2,      // two samples per step; every x86-64 CPU
    Avx2,      // four samples per step; AVX2 with FMA
    Avx512,    // eight samples per step; AVX-512 (F, DQ, VL, BW)
    Neon,      // two samples per step; every AArch64 CPU (Advanced SIMD)
    NeonPairs, // four samples per step as pairs of Advanced SIMD registers
};

// The code paths built for this processor, the reference loop first; an
// engine runs those of them the CPU has.
#if defined(__aarch64__)
inline constexpr EngineCodePath kBuiltCodePaths[] = {EngineCodePath::Reference, EngineCodePath::Neon,
                                                     EngineCodePath::NeonPairs};
#else
inline constexpr EngineCodePath kBuiltCodePaths[] = {EngineCodePath::Reference, EngineCodePath::Sse2,
                                                     EngineCodePath::Avx2, EngineCodePath::Avx512};
#endif

class Engine {
public:
    Engine();  // the engine part of initialization: 44100 Hz defaults, no buffers
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine part of initialization again (after construction it is done).
    void initialize();

    // Stores the sample rate; coefficients follow it at the next
    // applyParameters, sizes at the next activate.
    void setSampleRate(double sampleRate);
    double sampleRate() const;

    // The engine part of setActive(true): sizes and clears the delay line and
    // the scratch space for blocks up to maxBlockSize samples, computes the
    // meter coefficients, applies `values` with priming and clears the meters.
    // Returns false when memory could not be had; the engine then holds no
    // buffers and isReady() is false.
    bool activate(int32_t maxBlockSize, const ParameterValues& values);
    // The engine part of setActive(false): releases the buffers, clears meters.
    void deactivate();
    // True between a successful activate() and deactivate().
    bool isReady() const;

    // Recomputes every setting, coefficient and the knee curve from `values`
    // (limited to their ranges first); with prime the smoothers jump to their
    // targets. Never touches the running state otherwise.
    void applyParameters(const ParameterValues& values, bool prime);

    // The main signal's channels: 2 (stereo, the default) or 1 (mono: only
    // channel 0 of in and out exists, and the detector hears it alone).
    // Takes effect at once; call it while no block runs.
    void setChannelCount(int32_t channels);
    int32_t channelCount() const;

    // Runs one block through the engine. Channels 0 and 1 of in and out (0
    // only in mono) are read and written; out may equal in (in place).
    // numSamples >= 1; blocks larger than the maxBlockSize given to activate()
    // are processed in pieces. key: null, or the key's two channels (a mono
    // key given twice), which the detector then hears instead of in, with
    // the same look-ahead; the gain applies to in. Requires isReady().
    void processBlock32(const float* const* in, float* const* out, int32_t numSamples,
                        const float* const* key = nullptr);
    void processBlock64(const double* const* in, double* const* out, int32_t numSamples,
                        const double* const* key = nullptr);

    // The delay in samples, which is the latency (220 before the first
    // activate()).
    int32_t delaySamples() const;

    // Whether further silent input would change nothing that matters: the
    // detector has fallen below -120 dBFS (the gain is 1 there) and the
    // threshold and output gain have reached their targets. A silent stretch
    // fed to the engine can end there. Requires isReady().
    bool isAtRest() const;

    // The input samples still in the delay line, oldest first, delaySamples()
    // per channel: what leaves it over the next delaySamples() samples. They
    // are stored with the detector's 1e-18 offset, taken off again here, so
    // a sample may differ from what came in by a unit in its last place.
    // Requires isReady().
    void delayedInput(double* left, double* right) const;

    // Meter values of the last processed block.
    const MeterValues& meters() const;
    // Sets the meter values to 0 / false (silent and bypassed blocks).
    void clearMeters();
    // Sets the meter values of a block that a caller ran in pieces.
    void setMeters(const MeterValues& values);

    // Code paths. codePathAvailable: whether this CPU runs it. useCodePath
    // chooses it (at once while not active, else from the next activate()
    // on) and returns false, changing nothing, when the CPU does not run it.
    // For tests and benchmarks; not for the audio thread.
    static bool codePathAvailable(EngineCodePath path);
    static const char* codePathName(EngineCodePath path);
    bool useCodePath(EngineCodePath path);
    EngineCodePath codePath() const;

private:
    EngineState* s; // owned; allocated by the constructor only
};

} // namespace qz
