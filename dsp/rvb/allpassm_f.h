#pragma once

#include "sanitize.h"

#include <cmath>
#include <memory>

namespace rvb
{
// All-pass section whose read position moves with a modulation input in [-1, 1],
// interpolated with a first-order all-pass interpolator.
class allpassm_f
{
public:
    void setsize (long n, long modulation);
    void mute() noexcept;

    void setfeedback (float value) noexcept { feedback = value; }
    float getfeedback() const noexcept { return feedback; }
    void setfeedbackNow (float value) noexcept { feedbackNow = value; }
    float getfeedbackNow() const noexcept { return feedbackNow; }
    long getsize() const noexcept { return size; }
    long getexcursion() const noexcept { return excursion; }

    float process (float x, float modulation) noexcept
    {
        const float position = (float) (((double) modulation + 1.0) * (double) excursionF);
        const float whole = std::floor (position);
        const long offset = (long) whole;
        const float eta = whole - position + 1.0f;

        long r = readIndex - offset;
        if (r < 0)
            r += size;
        long r1 = r - 1;
        if (r <= 0)
            r1 += size;

        const float g = sanitize (eta * (buffer[r] - lastOut) + buffer[r1]);
        lastOut = g;
        if (++readIndex >= size)
            readIndex = 0;

        const float w = g * feedbackNow + x;
        buffer[writeIndex] = w;
        if (++writeIndex >= size)
            writeIndex = 0;
        return g - w * feedbackNow;
    }

private:
    float feedback = 0.0f;
    float feedbackNow = 0.0f;
    std::unique_ptr<float[]> buffer;
    float lastOut = 0.0f;
    float excursionF = 0.0f;
    long size = 0;
    long readIndex = 0;
    long writeIndex = 0;
    long excursion = 0;
};
} // namespace rvb
