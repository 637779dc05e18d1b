/*
 * Computes all-pass coefficients, already divided by a0. The numerator mirrors the denominator, so
 * the gain is one at every frequency and only the phase turns.
 */
#include "biquad_f.h"

#include <cmath>

void rvb::biquad_f::setAllpass (float frequency, float bandwidthOctaves, float sampleRate) noexcept
{
    const float w = (float) (2.0 * M_PI * (double) frequency / (double) sampleRate);
    const float s = std::sin (w);
    const float c = std::cos (w);
    // Divides by sin w, so the frequency must lie strictly between 0 and half the sample rate.
    const float alpha = (float) ((double) s * std::sinh (M_LN2 / 2.0 * (double) bandwidthOctaves * (double) w / (double) s));
    const float inverse = (float) (1.0 / (1.0 + (double) alpha));
    b0 = a2 = (float) ((double) (1.0f - alpha) * (double) inverse);
    b1 = a1 = (float) ((double) (-2.0f * c) * (double) inverse);
    b2 = (float) ((double) (1.0f + alpha) * (double) inverse);
}
