#pragma once

#include <algorithm>
#include <cmath>

// How long the plate tank rings, fitted to impulse responses of the whole
// engine over Space Size, Decay and Diffuse (and checked against every preset).
namespace mv::plateDecay
{
// Seconds for the tank's loop to fall 90 dB at this decay setting and all-pass
// gain (the tank's diffusion amount): its gain per pass gives 90 dB in 1.5 decay
// times, and the fixed all-passes inside the loop hold energy back, the more the
// stronger they are (at the strongest, the loop takes three decay times).
inline double loopNinetyDecibelSeconds (double decaySeconds, double allpassGain) noexcept
{
    const double g = std::clamp (allpassGain, 0.0, 0.95);
    return (1.6 + 0.75 * g * g / (1.0 - g * g)) * decaySeconds;
}

// At short decays the same all-passes ring on their own once the loop has died:
// what the first pass left of an impulse, falling by their gain once per round
// trip. `size` is the tank's size factor.
inline double allpassNinetyDecibelSeconds (double decaySeconds, double allpassGain, double size) noexcept
{
    // The tank's mean delay and its longer all-passes at full size, in seconds.
    constexpr double tankDelaySeconds = 0.1306, allpassSeconds = 0.0806;
    const double lostOnFirstPass = 60.0 * tankDelaySeconds * size / decaySeconds;
    const double lostPerRoundTrip = -20.0 * std::log10 (std::max (allpassGain, 1.0e-6));
    return allpassSeconds * size * std::max (0.0, 90.0 - lostOnFirstPass) / lostPerRoundTrip;
}
} // namespace mv::plateDecay
