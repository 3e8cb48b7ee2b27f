#include "spline.h"

namespace qz {

void splineSecondDerivatives(const double* x, const double* y, int n, double yp1, double ypn, double* y2) {
    // Tridiagonal solve: forward elimination into u, back substitution into y2.
    double u[8] = {};
    if (yp1 > 9.9e29) {
        y2[0] = 0.0;
        u[0] = 0.0;
    } else {
        y2[0] = -0.5;
        u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
    }
    for (int i = 1; i < n - 1; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        const double d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    double qn = 0.0;
    double un = 0.0;
    if (!(ypn > 9.9e29)) {
        qn = 0.5;
        un = (3.0 / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
}

void splineSlopeCoefficients(const double* x, const double* y, const double* y2, int n, double (*c)[3]) {
    // The derivative (y1 - y0) / h - (3A^2 - 1) h a / 6 + (3B^2 - 1) h b / 6,
    // A = (x1 - x) / h, B = 1 - A, expanded in powers of x.
    for (int i = 0; i < n - 1; ++i) {
        const double x0 = x[i];
        const double x1 = x[i + 1];
        const double h = x1 - x0;
        const double a = y2[i];
        const double b = y2[i + 1];
        c[i][2] = (b - a) * 0.5 / h;
        c[i][1] = (x1 * a - x0 * b) / h;
        c[i][0] = ((2.0 * x1 * x1 - x0 * x0 + 2.0 * x0 * x1) * a + (x1 * x1 - 2.0 * x0 * x0 - 2.0 * x0 * x1) * b +
                   6.0 * (y[i] - y[i + 1])) *
                  (-1.0 / 6.0) / h;
    }
}

} // namespace qz
