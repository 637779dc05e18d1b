/*
 * Derives the blocker's feedback from its cutoff: coef is 1 at 0 Hz and falls to 0 at a sixth of
 * the sample rate.
 */
#include "dccut_f.h"

#include <cmath>

void rvb::dccut_f::setCutOnFreq (float frequency, float sampleRate) noexcept
{
    const float ratio = 2.0f * frequency / sampleRate;
    const double w = M_PI * (double) ratio;
    const double root3 = std::sqrt (3.0);
    coef = (float) ((root3 - 2.0 * std::sin (w)) / (std::sin (w) + root3 * std::cos (w)));
}
