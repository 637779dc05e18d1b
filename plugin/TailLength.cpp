#include "TailLength.h"

#include <algorithm>

double mv::tailLengthSeconds (float preDelayMs, float decaySeconds, float) noexcept
{
    const double decay = std::clamp ((double) decaySeconds, 0.1, 12.0);
    const double preDelay = std::clamp ((double) preDelayMs, 0.0, 250.0);
    return preDelay / 1000.0 + 2.6 * decay + 0.1;
}
