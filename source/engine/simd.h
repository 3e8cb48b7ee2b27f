#pragma once
// W doubles at once, for the vector block loops: W = 2 (SSE2, every x86-64
// CPU), 4 (AVX2 with FMA) and 8 (AVX-512). Only GCC vector extensions here,
// which compile for whatever target the function they end up in has; what
// needs the target's own instructions (square root, lane masks, shifts
// across lanes) lives in vectorloop.inc, compiled once per target.

#include <cstdint>
#include <cstring>

namespace qz::simd {

#define QZ_SIMD_INLINE inline __attribute__((always_inline))

// The vector types of each width (GCC takes no vector size that depends on
// a template parameter, so they are spelled out).
template <int W>
struct VectorTypes;
template <>
struct VectorTypes<2> {
    typedef double V __attribute__((vector_size(16)));
    typedef float VF __attribute__((vector_size(8)));
    typedef uint64_t VU __attribute__((vector_size(16)));
};
template <>
struct VectorTypes<4> {
    typedef double V __attribute__((vector_size(32)));
    typedef float VF __attribute__((vector_size(16)));
    typedef uint64_t VU __attribute__((vector_size(32)));
};
template <>
struct VectorTypes<8> {
    typedef double V __attribute__((vector_size(64)));
    typedef float VF __attribute__((vector_size(32)));
    typedef uint64_t VU __attribute__((vector_size(64)));
};

// The parts that do not depend on how masks are held.
template <int W>
struct SimdCommon {
    using V = typename VectorTypes<W>::V;
    using VF = typename VectorTypes<W>::VF;
    using VU = typename VectorTypes<W>::VU;

    // x on every lane (x - 0 is x, also for -0 and not-a-number; GCC makes
    // it one broadcast).
    static QZ_SIMD_INLINE V broadcast(double x) { return x - V{}; }
    static QZ_SIMD_INLINE V load(const double* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static QZ_SIMD_INLINE void store(double* p, V v) { std::memcpy(p, &v, sizeof v); }
    static QZ_SIMD_INLINE V load(const float* p) {
        VF f;
        std::memcpy(&f, p, sizeof f);
        return __builtin_convertvector(f, V);
    }
    // Narrowed to the nearest float, as a cast of each lane would.
    static QZ_SIMD_INLINE void store(float* p, V v) {
        const VF f = __builtin_convertvector(v, VF);
        std::memcpy(p, &f, sizeof f);
    }
    // The larger signed value a > b ? a : b, lane by lane: maxpd, which
    // answers b when either is not a number.
    static QZ_SIMD_INLINE V larger(V a, V b) { return a > b ? a : b; }
    static QZ_SIMD_INLINE V abs(V v) { return (V)((VU)v & ~(VU)broadcast(-0.0)); }
    static QZ_SIMD_INLINE double last(V v) { return v[W - 1]; }
};

// Powers of a pole for advancing a one-pole recurrence y = a y + x across
// W lanes at once: the in-vector prefix steps a, a^2, a^4 and the carry
// weights (a, a^2, ..., a^W).
template <int W>
struct PolePowers {
    using V = typename SimdCommon<W>::V;
    V step1, step2, step4; // a, a^2, a^4 broadcast
    V carry;               // lane i: a^(i + 1)

    static PolePowers of(double a) {
        PolePowers p;
        p.step1 = SimdCommon<W>::broadcast(a);
        p.step2 = SimdCommon<W>::broadcast(a * a);
        p.step4 = SimdCommon<W>::broadcast(a * a * (a * a));
        double x = a;
        for (int i = 0; i < W; ++i) {
            p.carry[i] = x;
            x *= a;
        }
        return p;
    }
};

} // namespace qz::simd
