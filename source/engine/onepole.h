#pragma once
// The one-pole smoother coefficients shared by every smoother of the engine
// and the meters.

namespace qz {

struct OnePole {
    double gain = 0.0; // weight of the new input, 1 - pole
    double pole = 0.0; // weight of the previous output
};

// exp(-2.2 / sampleRate * 1000 / timeMs): timeMs is the 10 % to 90 % rise
// time of the smoother (2.2 time constants, not ln 9).
double onePoleCoefficient(double timeMs, double sampleRate);

inline OnePole makeOnePole(double timeMs, double sampleRate) {
    const double pole = onePoleCoefficient(timeMs, sampleRate);
    return {1.0 - pole, pole};
}

} // namespace qz
