// The vector block loops, compiled once per target from vectorloop.inc, and
// the choice among them by what the CPU runs. On x86-64 the module itself is
// built for plain x86-64; only the functions in the target regions below use
// the wider instructions, and only when the CPU has them. On AArch64 every
// CPU has Advanced SIMD: two doubles per register, or four as register pairs.
#include "enginestate.h"
#include "gainconstants.h"
#include "gainpaths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(_M_X64)
// QZ_VECTOR_X86 decides which target namespaces are compiled and which cases cpuRuns,
// vectorBlockLoops and gainsOf offer; on an architecture that is neither x86-64 nor AArch64, only
// Reference remains and every other path is refused.
#define QZ_VECTOR_X86 1
#include <immintrin.h>
#elif defined(__aarch64__)
#define QZ_VECTOR_NEON 1
#include <arm_neon.h>
#endif

namespace qz {

#if defined(QZ_VECTOR_X86)
namespace sse2 {
// Each inclusion of vectorloop.inc is compiled with its own width and namespace, so one loop
// source yields sse2::block32, avx2::block32 and so on. Both macros are undefined afterwards so
// the next inclusion can define them again.
#define QZ_VECTOR_WIDTH 2
#define QZ_VECTOR_NAMESPACE sse2
#include "vectorloop.inc"
#undef QZ_VECTOR_NAMESPACE
#undef QZ_VECTOR_WIDTH
} // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
namespace avx2 {
#define QZ_VECTOR_WIDTH 4
#define QZ_VECTOR_NAMESPACE avx2
#include "vectorloop.inc"
#undef QZ_VECTOR_NAMESPACE
#undef QZ_VECTOR_WIDTH
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma")
// GCC 12 warns about the deliberately undefined first operand inside its
// own AVX-512 intrinsics.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
namespace avx512 {
// Eight doubles per 512-bit register. This target list must stay equal to the features cpuRuns
// checks for Avx512; otherwise these functions could execute instructions the CPU lacks.
#define QZ_VECTOR_WIDTH 8
#define QZ_VECTOR_NAMESPACE avx512
#include "vectorloop.inc"
#undef QZ_VECTOR_NAMESPACE
#undef QZ_VECTOR_WIDTH
} // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
#endif // QZ_VECTOR_X86

#if defined(QZ_VECTOR_NEON)
namespace neon {
#define QZ_VECTOR_WIDTH 2
#define QZ_VECTOR_NAMESPACE neon
#include "vectorloop.inc"
#undef QZ_VECTOR_NAMESPACE
#undef QZ_VECTOR_WIDTH
} // namespace neon

namespace neonpairs {
#define QZ_VECTOR_WIDTH 4
#define QZ_VECTOR_NAMESPACE neonpairs
#include "vectorloop.inc"
#undef QZ_VECTOR_NAMESPACE
#undef QZ_VECTOR_WIDTH
} // namespace neonpairs
#endif // QZ_VECTOR_NEON

// Whether this build and this CPU can run the path. SSE2 belongs to baseline x86-64, so it needs
// no check. __builtin_cpu_init fills the feature data, so __builtin_cpu_supports answers correctly
// even when this runs during static initialization.
bool cpuRuns(EngineCodePath path) {
    switch (path) {
    case EngineCodePath::Reference:
        return true;
#if defined(QZ_VECTOR_X86)
    case EngineCodePath::Sse2:
        return true;
    case EngineCodePath::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case EngineCodePath::Avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
#if defined(QZ_VECTOR_NEON)
    case EngineCodePath::Neon:
    case EngineCodePath::NeonPairs:
        return true;
#endif
    // Paths not compiled for this architecture land here and are refused.
    default:
        return false;
    }
}

// Returns an empty BlockLoops when the CPU cannot run the path. It also returns one for Reference,
// which has no vector loops in this file.
BlockLoops vectorBlockLoops(EngineCodePath path) {
    if (!cpuRuns(path))
        return {};
    switch (path) {
#if defined(QZ_VECTOR_X86)
    case EngineCodePath::Sse2:
        return {sse2::block32, sse2::block64};
    case EngineCodePath::Avx2:
        return {avx2::block32, avx2::block64};
    case EngineCodePath::Avx512:
        return {avx512::block32, avx512::block64};
#endif
#if defined(QZ_VECTOR_NEON)
    case EngineCodePath::Neon:
        return {neon::block32, neon::block64};
    case EngineCodePath::NeonPairs:
        return {neonpairs::block32, neonpairs::block64};
#endif
    default:
        return {};
    }
}

// Writes one gain per envelope for the first n entries. When cpuRuns refuses the path, gains is
// left untouched. The settled flag reaches only the vector paths.
void gainsOf(EngineCodePath path, const GainCurve& curve, bool softKnee, bool settled, double theta,
             const double* envelopes, double* gains, int32_t n) {
    if (!cpuRuns(path))
        return;
    switch (path) {
    case EngineCodePath::Reference:
        // Each sample is computed on its own, with theta's reciprocal passed alongside it: theta 2
        // gives 0.5. When n is zero or negative, nothing is written.
        for (int32_t i = 0; i < n; ++i)
            gains[i] = referenceGain(envelopes[i], theta, 1.0 / theta, curve, softKnee);
        break;
#if defined(QZ_VECTOR_X86)
    case EngineCodePath::Sse2:
        sse2::gains(curve, softKnee, settled, theta, envelopes, gains, n);
        break;
    case EngineCodePath::Avx2:
        avx2::gains(curve, softKnee, settled, theta, envelopes, gains, n);
        break;
    case EngineCodePath::Avx512:
        avx512::gains(curve, softKnee, settled, theta, envelopes, gains, n);
        break;
#endif
#if defined(QZ_VECTOR_NEON)
    case EngineCodePath::Neon:
        neon::gains(curve, softKnee, settled, theta, envelopes, gains, n);
        break;
    case EngineCodePath::NeonPairs:
        neonpairs::gains(curve, softKnee, settled, theta, envelopes, gains, n);
        break;
#endif
    default:
        break;
    }
}

} // namespace qz
