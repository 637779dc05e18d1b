/*
 * Sets the phasor's rotation per sample without touching its phase, so the wave continues
 * unbroken.
 */
#include "lfo_f.h"

void rvb::lfo_f::setStep (float cyclesPerSample) noexcept
{
    step = cyclesPerSample;
    const float angle = (float) (2.0 * M_PI * (double) step);
    stepSin = std::sin (angle);
    stepCos = std::cos (angle);
}

void rvb::lfo_f::stop() noexcept
{
    step = 0.0f;
    stepCos = 1.0f;
    stepSin = 0.0f;
}
