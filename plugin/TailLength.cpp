#include "TailLength.h"

#include "MorvanePlateDSP.h"

#include <algorithm>
#include <cmath>

// Fitted to impulse responses of the whole chain (wet out, 90 dB below the peak)
// over Space Size, Decay and Diffuse, and checked against every preset. Two things
// set the length:
// - the tank's loop: its gain per pass gives 90 dB in 1.5 decay times, and the
//   fixed all-passes inside it hold energy back, the more the stronger they are
//   (at Diffuse 0 the loop takes three decay times);
// - at short decays, the same all-passes ringing on their own once the loop has
//   died: what the first pass left of the impulse, falling by their gain once
//   per round trip.
// The pre-delay moves everything later; the tank's own propagation adds a little.
double mv::tailLengthSeconds (float preDelayMs, float decaySeconds, float roomSizePercent, float diffusionPercent) noexcept
{
    const double decay = std::clamp ((double) decaySeconds, 0.1, 12.0);
    const double preDelay = std::clamp ((double) preDelayMs, 0.0, 250.0);
    const double size = MorvanePlateDSP::tankFactorFor ((float) std::clamp (roomSizePercent, 0.0f, 100.0f) * 0.01f);
    const double gain = MorvanePlateDSP::tankDiffusionFor (std::clamp (diffusionPercent, 0.0f, 100.0f) * diffusionPerPercent);

    const double held = gain * gain / (1.0 - gain * gain);
    const double loop = (1.6 + 0.75 * held) * decay;

    // The tank's mean delay and its longer all-passes at full size, in seconds.
    constexpr double tankDelaySeconds = 0.1306, allpassSeconds = 0.0806;
    const double lostOnFirstPass = 60.0 * tankDelaySeconds * size / decay;
    const double lostPerRoundTrip = -20.0 * std::log10 (std::max (gain, 1.0e-6));
    const double ringing = allpassSeconds * size * std::max (0.0, 90.0 - lostOnFirstPass) / lostPerRoundTrip;

    return preDelay / 1000.0 + std::max (loop, ringing) + 0.1 + 0.3 * size;
}
