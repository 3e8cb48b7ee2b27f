#pragma once
// Natural logarithm and exponential on four doubles at once, accurate to a
// few units in the last place (about 1e-15 relative), written with GCC vector
// extensions and integer bit tricks only (no int64 <-> double conversion
// instructions), so the same code compiles to SSE2 pairs or AVX2.
// Meant for the gain stage, which evaluates pow(u, E) as exp(E ln u).
// Inputs of vlog must be positive normal numbers; vexp clamps its argument
// to [-708, 709] so the result stays a normal finite number. Lanes outside
// these ranges give garbage that callers blend away.

#include <cstdint>
#include <cstring>

namespace qz::vmath {

using V4d = double __attribute__((vector_size(32)));
using V4u = uint64_t __attribute__((vector_size(32)));
using V4i = int64_t __attribute__((vector_size(32)));

#define QZ_VINLINE inline __attribute__((always_inline))

QZ_VINLINE V4d load(const double* p) {
    V4d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
QZ_VINLINE void store(double* p, V4d v) { std::memcpy(p, &v, sizeof v); }
// GCC vector casts between equal sizes reinterpret the bits.
QZ_VINLINE V4u bits(V4d v) { return (V4u)v; }
QZ_VINLINE V4d fromBits(V4u v) { return (V4d)v; }
QZ_VINLINE V4d broadcast(double x) { return V4d{x, x, x, x}; }
QZ_VINLINE V4d select(V4i mask, V4d a, V4d b) { return mask ? a : b; }
QZ_VINLINE bool none(V4i mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) == 0; }

// ln x = k ln 2 + ln z, z = x / 2^k in [sqrt(1/2), sqrt(2)); ln z from
// s = (z - 1) / (z + 1) with a minimax polynomial in s^2 (fdlibm's scheme).
QZ_VINLINE V4d vlog(V4d x) {
    const uint64_t sqrtHalfBits = 0x3fe6a09e667f3bcdULL;
    const uint64_t bias = 1023ULL << 52;
    const V4u ix = bits(x);
    const V4u biased = ix - sqrtHalfBits + bias; // exponent field holds k + 1023
    const V4u kPlusBias = biased >> 52;
    const V4u zBits = ix - (kPlusBias << 52) + bias;
    const V4d z = fromBits(zBits);
    // k as a double without a conversion instruction: 2^52 + (k + 1023).
    const V4u kBits = kPlusBias | 0x4330000000000000ULL;
    const V4d k = fromBits(kBits) - (4503599627370496.0 + 1023.0);

    const V4d f = z - 1.0;
    const V4d s = f / (2.0 + f);
    const V4d w = s * s;
    const V4d R = w * (6.666666666666735130e-01 +
                       w * (3.999999999940941908e-01 +
                            w * (2.857142874366239149e-01 +
                                 w * (2.222219843214978396e-01 +
                                      w * (1.818357216161805012e-01 +
                                           w * (1.531383769920937332e-01 + w * 1.479819860511658591e-01))))));
    const V4d hfsq = 0.5 * f * f;
    const double ln2Hi = 6.93147180369123816490e-01; // trailing zero bits: k * ln2Hi is exact
    const double ln2Lo = 1.90821492927058770002e-10;
    return k * ln2Hi - ((hfsq - (s * (hfsq + R) + k * ln2Lo)) - f);
}

// e^y = 2^n e^r, n = round(y / ln 2), |r| <= ln 2 / 2, e^r by its Taylor
// series to degree 13 (truncation below 1e-17).
QZ_VINLINE V4d vexp(V4d y) {
    y = y < -708.0 ? broadcast(-708.0) : y;
    y = y > 709.0 ? broadcast(709.0) : y;
    const double shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const V4d t = y * 1.4426950408889634074 + shifter;
    const V4d n = t - shifter;
    const double ln2Hi = 6.93147180369123816490e-01;
    const double ln2Lo = 1.90821492927058770002e-10;
    const V4d r = (y - n * ln2Hi) - n * ln2Lo;
    V4d p = broadcast(1.0 / 6227020800.0);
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
    const V4u tBits = bits(t);
    const V4u scaleBits = (tBits - 0x4338000000000000ULL + 1023ULL) << 52;
    return p * fromBits(scaleBits);
}

#undef QZ_VINLINE

} // namespace qz::vmath
