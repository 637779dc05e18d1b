#include "TailLength.h"

#include <algorithm>

// Fitted to measurements of the whole chain (impulse in, wet out, 90 dB below the
// peak): the plate's decay gain is applied twice per branch, so its level falls
// by 90 dB in about 1.4 to 1.7 x `decay` seconds; small decays add the fixed
// propagation time of the tank, which grows with the room size, and the
// pre-delay moves the early reflections.
double mv::tailLengthSeconds (float preDelayMs, float decaySeconds, float roomSizePercent) noexcept
{
    const double decay = std::clamp ((double) decaySeconds, 0.1, 12.0);
    const double preDelay = std::clamp ((double) preDelayMs, 0.0, 250.0);
    const double roomSize = std::clamp ((double) roomSizePercent, 0.0, 100.0);
    return preDelay / 1000.0 + 1.75 * decay + 0.08 + 0.002 * roomSize;
}
