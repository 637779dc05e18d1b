#include "TailLength.h"

#include "MorvanePlateDSP.h"
#include "PlateDecayModel.h"

#include <algorithm>

// The tank's loop or, at short decays, its all-passes ringing on their own,
// whichever lasts longer; the pre-delay moves everything later, and the tank's
// own propagation adds a little.
double mv::tailLengthSeconds (float preDelayMs, float decaySeconds, float roomSizePercent, float diffusionPercent) noexcept
{
    const double decay = std::clamp ((double) decaySeconds, 0.1, 12.0);
    const double preDelay = std::clamp ((double) preDelayMs, 0.0, 250.0);
    const double size = MorvanePlateDSP::tankFactorFor ((float) std::clamp (roomSizePercent, 0.0f, 100.0f) * 0.01f);
    const double gain = MorvanePlateDSP::tankDiffusionFor (std::clamp (diffusionPercent, 0.0f, 100.0f) * diffusionPerPercent);

    const double ringing = std::max (plateDecay::loopNinetyDecibelSeconds (decay, gain),
                                     plateDecay::allpassNinetyDecibelSeconds (decay, gain, size));
    return preDelay / 1000.0 + ringing + 0.1 + 0.3 * size;
}
