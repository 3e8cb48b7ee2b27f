#pragma once
// Clamped cubic spline through a handful of knots, reduced to what the soft
// knee needs: the second derivatives at the knots and, per segment, the
// spline's first derivative as a polynomial in x. Arrays are 0-based here:
// knot i of n lives at x[i], segment i joins knots i and i + 1.

namespace qz {

// Second derivatives y2 of the cubic spline through (x[i], y[i]), i < n, with
// first derivative yp1 at the first knot and ypn at the last (a value above
// 9.9e29 frees that end instead). x must increase strictly; 2 <= n <= 8.
void splineSecondDerivatives(const double* x, const double* y, int n, double yp1, double ypn, double* y2);

// For each segment i < n - 1: c[i][0] + c[i][1] x + c[i][2] x^2 is the
// spline's first derivative on [x[i], x[i + 1]].
void splineSlopeCoefficients(const double* x, const double* y, const double* y2, int n, double (*c)[3]);

} // namespace qz
