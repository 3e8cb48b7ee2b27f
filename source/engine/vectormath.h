#pragma once
// Natural logarithm and exponential on W doubles at once, accurate to a few
// units in the last place (about 1e-15 relative), written with GCC vector
// extensions and integer bit tricks only (no int64 <-> double conversion
// instructions), so the same code compiles to SSE2 pairs, AVX2 or AVX-512.
// Meant for the gain, which evaluates pow(u, E) as exp(E ln u).
// Inputs of vlog must be positive normal numbers; vexp clamps its argument
// to [-708, 709] so the result stays a normal finite number. Lanes outside
// these ranges give garbage that callers blend away.

#include "simd.h"

#include <cstdint>

namespace qz::vmath {

#define QZ_VINLINE inline __attribute__((always_inline))

// ln x = k ln 2 + ln z, z = x / 2^k in [sqrt(1/2), sqrt(2)); ln z from
// s = (z - 1) / (z + 1) with a minimax polynomial in s^2 (fdlibm's scheme).
template <int W>
QZ_VINLINE typename simd::SimdCommon<W>::V vlog(typename simd::SimdCommon<W>::V x) {
    using V = typename simd::SimdCommon<W>::V;
    using VU = typename simd::SimdCommon<W>::VU;
    const uint64_t sqrtHalfBits = 0x3fe6a09e667f3bcdULL;
    const uint64_t bias = 1023ULL << 52;
    const VU ix = (VU)x;
    const VU biased = ix - sqrtHalfBits + bias; // exponent field holds k + 1023
    const VU kPlusBias = biased >> 52;
    const VU zBits = ix - (kPlusBias << 52) + bias;
    const V z = (V)zBits;
    // k as a double without a conversion instruction: 2^52 + (k + 1023).
    const VU kBits = kPlusBias | 0x4330000000000000ULL;
    const V k = (V)kBits - (4503599627370496.0 + 1023.0);

    const V f = z - 1.0;
    const V s = f / (2.0 + f);
    const V w = s * s;
    const V R = w * (6.666666666666735130e-01 +
                     w * (3.999999999940941908e-01 +
                          w * (2.857142874366239149e-01 +
                               w * (2.222219843214978396e-01 +
                                    w * (1.818357216161805012e-01 +
                                         w * (1.531383769920937332e-01 + w * 1.479819860511658591e-01))))));
    const V hfsq = 0.5 * f * f;
    const double ln2Hi = 6.93147180369123816490e-01; // trailing zero bits: k * ln2Hi is exact
    const double ln2Lo = 1.90821492927058770002e-10;
    return k * ln2Hi - ((hfsq - (s * (hfsq + R) + k * ln2Lo)) - f);
}

// e^y = 2^n e^r, n = round(y / ln 2), |r| <= ln 2 / 2, e^r by its Taylor
// series to degree 13 (truncation below 1e-17).
template <int W>
QZ_VINLINE typename simd::SimdCommon<W>::V vexp(typename simd::SimdCommon<W>::V y) {
    using V = typename simd::SimdCommon<W>::V;
    using VU = typename simd::SimdCommon<W>::VU;
    const V lo = simd::SimdCommon<W>::broadcast(-708.0);
    const V hi = simd::SimdCommon<W>::broadcast(709.0);
    y = y < lo ? lo : y;
    y = y > hi ? hi : y;
    const double shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const V t = y * 1.4426950408889634074 + shifter;
    const V n = t - shifter;
    const double ln2Hi = 6.93147180369123816490e-01;
    const double ln2Lo = 1.90821492927058770002e-10;
    const V r = (y - n * ln2Hi) - n * ln2Lo;
    V p = simd::SimdCommon<W>::broadcast(1.0 / 6227020800.0);
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // 2^n from the integer left in t's low mantissa bits.
    const VU tBits = (VU)t;
    const VU scaleBits = (tBits - 0x4338000000000000ULL + 1023ULL) << 52;
    return p * (V)scaleBits;
}

// Four lanes, for tests and callers that want a fixed width.
using V4d = simd::SimdCommon<4>::V;
QZ_VINLINE V4d broadcast(double x) { return V4d{x, x, x, x}; }
QZ_VINLINE V4d vlog(V4d x) { return vlog<4>(x); }
QZ_VINLINE V4d vexp(V4d y) { return vexp<4>(y); }

#undef QZ_VINLINE

} // namespace qz::vmath
