#pragma once

#include "interpolation.h"
#include "sanitize.h"

#include <algorithm>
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

    // process over a run, in place, with each sample's modulation and feedback
    // (feedbackNow is left at the last one).
    void processRun (float* data, const float* modulation, const float* feedbacks, long m) noexcept
    {
        for (long start = 0; start < m; start += maxStretch)
            processStretch (data + start, modulation + start, feedbacks + start, std::min (maxStretch, m - start));
        feedbackNow = feedbacks[m - 1];
    }

    float process (float x, float modulation) noexcept
    {
        const float feedbackForIt = feedbackNow;
        processStretch (&x, &modulation, &feedbackForIt, 1);
        return x;
    }

private:
    static long ringLengthFor (long samples) noexcept;
    static constexpr long maxStretch = 256;
    // At most maxStretch samples.
    void processStretch (float* data, const float* modulation, const float* feedbacks, long m) noexcept
    {
        // Where the modulation puts the read head does not depend on the signal:
        // first every sample's whole distance and fraction, then the recursion.
        float eta[maxStretch];
        int offset[maxStretch];
        const double excursionD = (double) excursionF;
        for (long k = 0; k < m; ++k)
        {
            const float position = (float) (((double) modulation[k] + 1.0) * excursionD) + nominalFraction;
            const int whole = floorToInt (position);
            offset[k] = whole;
            eta[k] = (float) whole - position + 1.0f;
        }

        float* const ring = buffer.get();
        const long n = size, wrap = mask, nearest = size - 2 * excursion;
        long at = writeIndex;
        float last = lastOut;
        auto read = [&] (long distance) noexcept { return ring[(at - distance) & wrap]; };
        for (long k = 0; k < m; ++k)
        {
            // Distances behind the write position, wrapped within the line's size.
            long d = nearest + offset[k];
            while (d > n)
                d -= n;
            while (d < 1)
                d += n;
            const long d1 = d + 1 > n ? 1 : d + 1;

            const float g = sanitize (eta[k] * (read (d) - last) + read (d1));
            last = g;

            const float feedback = feedbacks[k];
            const float w = g * feedback + data[k];
            ring[at] = w;
            at = (at + 1) & wrap;
            data[k] = g - w * feedback;
        }
        writeIndex = at;
        lastOut = last;
    }

    float readBehind (long distance) const noexcept
    {
        return buffer[(writeIndex - distance) & mask];
    }

    float feedback = 0.0f;
    float feedbackNow = 0.0f;
    std::unique_ptr<float[]> buffer;
    float lastOut = 0.0f;
    float excursionF = 0.0f;
    float nominalFraction = 0.0f;
    long size = 0;
    long capacity = 0; // the room the line offers (sizes up to capacity - 1)
    long mask = 0;     // the ring: a power of two at least capacity long, minus one
    long writeIndex = 0;
    long excursion = 0;
};
} // namespace rvb
