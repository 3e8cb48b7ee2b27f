#pragma once
// The engine's fixed times; they are not parameters.

namespace qz::EngineTimes {

inline constexpr double kLookAheadMs = 5.0;
inline constexpr double kRmsMs = 30.0;
inline constexpr double kSmoothingMs = 50.0; // threshold and output gain
inline constexpr double kHoldWindowMs = 30.0;
inline constexpr double kMeterFastMs = 50.0;
inline constexpr double kMeterSlowMs = 500.0;

} // namespace qz::EngineTimes
