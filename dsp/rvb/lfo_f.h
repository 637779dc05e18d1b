#pragma once


#include <algorithm>
#include <cmath>

namespace rvb
{
// Sine oscillator as a rotating phasor, renormalised every 10000 steps so that
// rounding cannot make it grow or shrink.
class lfo_f
{
public:
    void setStep (float cyclesPerSample) noexcept;
    void stop() noexcept;
    void mute() noexcept
    {
        re = 1.0f;
        im = 0.0f;
        renormCount = 0;
    }

    float process() noexcept
    {
        const float out = std::clamp (im, -1.0f, 1.0f);
        const float nextRe = re * stepCos - stepSin * im;
        const float nextIm = stepCos * im + re * stepSin;
        re = nextRe;
        im = nextIm;
        if (renormCount++ > renormLimit)
        {
            renormCount = 0;
            renormalise (re, im);
        }
        return out;
    }

    // Brings a phasor back to unit length.
    static void renormalise (float& re, float& im) noexcept
    {
        const float magnitude = std::sqrt (re * re + im * im);
        if (magnitude > 0.0f)
        {
            re /= magnitude;
            im /= magnitude;
        }
    }

    float step = 0.0f;
    float re = 1.0f;
    float im = 0.0f;
    float stepCos = 1.0f;
    float stepSin = 0.0f;
    long renormLimit = 10000;
    long renormCount = 0;
};
} // namespace rvb
