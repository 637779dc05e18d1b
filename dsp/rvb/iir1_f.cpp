/*
 * Computes first-order low-pass and high-pass coefficients, leaving the filter state s untouched.
 */
#include "iir1_f.h"

#include <cmath>

namespace
{
float prewarped (float cutoff, float sampleRate) noexcept
{
    return std::tan ((float) ((double) cutoff * M_PI / (double) sampleRate));
}
} // namespace

void rvb::iir1_f::setLPF (float cutoff, float sampleRate) noexcept
{
    // At a quarter of the sample rate t is about 1, giving a = 0, b1 = b2 = 0.5.
    const float t = prewarped (cutoff, sampleRate);
    a = (1.0f - t) / (1.0f + t);
    b1 = b2 = t / (1.0f + t);
}

void rvb::iir1_f::setHPF (float cutoff, float sampleRate) noexcept
{
    const float t = prewarped (cutoff, sampleRate);
    a = (1.0f - t) / (1.0f + t);
    b1 = 1.0f / (1.0f + t);
    b2 = -1.0f / (1.0f + t);
}
