#pragma once

#include "interpolation.h"
#include "sanitize.h"

#include <cmath>
#include <memory>

namespace rvb
{
// All-pass section whose read position moves with a modulation input in [-1, 1],
// interpolated with a first-order all-pass interpolator. The buffer may have room
// beyond the line's size, so that the nominal length can glide without memory
// being touched.
class allpassm_f
{
public:
    void setsize (long n, long modulation);
    void mute() noexcept;

    // Makes room for nominal lengths up to maxLength, keeping the history.
    void reserve (long maxLength);
    // Moves the nominal length within the room; the history stays. `fraction`
    // (0 ... 1) adds a part of a sample, for glides between whole lengths.
    void setnominal (long n, float fraction = 0.0f) noexcept;
    long getnominal() const noexcept { return size - excursion; }

    void setfeedback (float value) noexcept { feedback = value; }
    float getfeedback() const noexcept { return feedback; }
    void setfeedbackNow (float value) noexcept { feedbackNow = value; }
    float getfeedbackNow() const noexcept { return feedbackNow; }
    long getsize() const noexcept { return size; }
    long getexcursion() const noexcept { return excursion; }

    // process over a run, in place, with each sample's modulation and feedback.
    void processRun (float* data, const float* modulation, const float* feedbacks, long m) noexcept
    {
        for (long k = 0; k < m; ++k)
        {
            feedbackNow = feedbacks[k];
            data[k] = process (data[k], modulation[k]);
        }
    }

    float process (float x, float modulation) noexcept
    {
        const float position = (float) (((double) modulation + 1.0) * (double) excursionF) + nominalFraction;
        const float whole = floorOf (position);
        const long offset = (long) whole;
        const float eta = whole - position + 1.0f;

        // Distances behind the write position, wrapped within the line's size.
        long d = size - 2 * excursion + offset;
        while (d > size)
            d -= size;
        while (d < 1)
            d += size;
        const long d1 = d + 1 > size ? 1 : d + 1;

        const float g = sanitize (eta * (readBehind (d) - lastOut) + readBehind (d1));
        lastOut = g;

        const float w = g * feedbackNow + x;
        buffer[writeIndex] = w;
        if (++writeIndex >= capacity)
            writeIndex = 0;
        return g - w * feedbackNow;
    }

private:
    float readBehind (long distance) const noexcept
    {
        long position = writeIndex - distance;
        if (position < 0)
            position += capacity;
        return buffer[position];
    }

    float feedback = 0.0f;
    float feedbackNow = 0.0f;
    std::unique_ptr<float[]> buffer;
    float lastOut = 0.0f;
    float excursionF = 0.0f;
    float nominalFraction = 0.0f;
    long size = 0;
    long capacity = 0;
    long writeIndex = 0;
    long excursion = 0;
};
} // namespace rvb
