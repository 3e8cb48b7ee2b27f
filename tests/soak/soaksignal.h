#pragma once
// Random test audio for the soak run: stretches of silence, quiet and loud
// noise, sines, loud bursts and denormal numbers, with an occasional
// not-a-number or infinity thrown in. Every stretch lasts a random number of
// samples and may span block boundaries, as a host's audio does.

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace soak {

class SignalSource {
public:
    enum class Kind { Silence, Noise, Sine, Burst, Denormal };

    explicit SignalSource(std::mt19937_64& rng) : rng(rng) { nextStretch(); }

    // The next sample of one channel pair.
    void next(double& left, double& right) {
        if (remaining-- <= 0)
            nextStretch();
        switch (kind) {
        case Kind::Silence:
            left = right = 0.0;
            break;
        case Kind::Noise:
            left = level * uniform(rng);
            right = correlated ? left : level * uniform(rng);
            break;
        case Kind::Sine:
            phase += step;
            left = level * std::sin(phase);
            right = correlated ? left : level * std::cos(phase);
            break;
        case Kind::Burst:
            // Loud, far over full scale, with a fast random envelope.
            left = level * uniform(rng) * (uniform(rng) > 0.0 ? 1.0 : 0.1);
            right = -left;
            break;
        case Kind::Denormal:
            left = std::numeric_limits<double>::denorm_min() * static_cast<double>(rng() % 1000);
            right = -std::numeric_limits<float>::denorm_min() * static_cast<double>(rng() % 1000);
            break;
        }
        if (badChance > 0.0 && chance(rng) < badChance) {
            static constexpr double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                                             std::numeric_limits<double>::infinity(),
                                             -std::numeric_limits<double>::infinity()};
            (rng() & 1 ? left : right) = bad[rng() % 3];
        }
    }

    Kind currentKind() const { return kind; }
    bool inSilence() const { return kind == Kind::Silence; }
    int64_t remainingInStretch() const { return remaining; }

private:
    void nextStretch() {
        const auto pick = rng() % 100;
        kind = pick < 20 ? Kind::Silence : pick < 55 ? Kind::Noise : pick < 80 ? Kind::Sine
             : pick < 93 ? Kind::Burst : Kind::Denormal;
        remaining = 1 + static_cast<int64_t>(rng() % 20000);
        // Levels from -100 dB to +20 dB; bursts from +20 dB to +60 dB.
        const double db = kind == Kind::Burst ? 20.0 + 40.0 * chance(rng) : -100.0 + 120.0 * chance(rng);
        level = std::pow(10.0, db / 20.0);
        step = 0.0001 + 0.5 * chance(rng);
        correlated = rng() % 3 == 0;
        // About one stretch in twelve carries a few non-finite samples.
        badChance = rng() % 12 == 0 ? 0.0005 : 0.0;
    }

    std::mt19937_64& rng;
    std::uniform_real_distribution<double> uniform{-1.0, 1.0};
    std::uniform_real_distribution<double> chance{0.0, 1.0};
    Kind kind = Kind::Silence;
    int64_t remaining = 0;
    double level = 0.0;
    double phase = 0.0;
    double step = 0.01;
    double badChance = 0.0;
    bool correlated = false;
};

} // namespace soak
