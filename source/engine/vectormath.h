#pragma once
// The portable natural logarithm and exponential of vectormath.inc on four
// doubles, at whatever target the including file is compiled for (tests use
// it; the block loops include vectormath.inc for their own targets).

#include <cstdint>

namespace qz::vmath {

typedef double V4d __attribute__((vector_size(32)));
typedef uint64_t V4u __attribute__((vector_size(32)));
using V = V4d;
using VU = V4u;

#define QZ_VINLINE inline __attribute__((always_inline))
QZ_VINLINE V4d broadcast(double x) { return V4d{x, x, x, x}; }
#include "vectormath.inc"
#undef QZ_VINLINE

} // namespace qz::vmath
