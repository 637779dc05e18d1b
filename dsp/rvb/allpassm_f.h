#pragma once

#include "interpolation.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace rvb
{
// All-pass section whose read position moves with a modulation input in [-1, 1],
// interpolated with a first-order all-pass interpolator. The buffer may have room
// beyond the line's size, so that the nominal length can change without memory
// being touched.
class allpassm_f
{
public:
    void setsize (long n, long modulation);
    void mute() noexcept;
    // mute() in two parts: the recursion's state, and the ring's samples (to be
    // cleared by the caller, a piece at a time).
    void muteState() noexcept;
    float* storage() noexcept { return buffer.get(); }
    long storageSize() const noexcept { return buffer != nullptr && size != 0 ? mask + 1 : 0; }

    // Makes room for nominal lengths up to maxLength, keeping the history.
    void reserve (long maxLength);
    // Moves the nominal length within the room; the history stays.
    void setnominal (long n) noexcept;
    long getnominal() const noexcept { return size - excursion; }

    void setfeedback (float value) noexcept { feedback = value; }
    float getfeedback() const noexcept { return feedback; }
    void setfeedbackNow (float value) noexcept { feedbackNow = value; }
    float getfeedbackNow() const noexcept { return feedbackNow; }
    long getsize() const noexcept { return size; }
    long getexcursion() const noexcept { return excursion; }

    // Two lines over a run, in place, with each sample's modulation and feedback
    // (feedbackNow is left at the last one): their recursions interleaved, so that
    // the processor overlaps them.
    static void processRunPair (allpassm_f& a, allpassm_f& b, float* dataA, float* dataB, const float* modulationA,
                                const float* modulationB, const float* feedbacksA, const float* feedbacksB,
                                long m) noexcept
    {
        for (long start = 0; start < m; start += maxStretch)
        {
            const long n = std::min (maxStretch, m - start);
            Positions positionsA, positionsB;
            positionsA.find (a, modulationA + start, n);
            positionsB.find (b, modulationB + start, n);
            Head headA (a), headB (b);
            for (long k = 0; k < n; ++k)
            {
                dataA[start + k] = headA.step (dataA[start + k], positionsA, k, feedbacksA[start + k]);
                dataB[start + k] = headB.step (dataB[start + k], positionsB, k, feedbacksB[start + k]);
            }
            headA.leave (a);
            headB.leave (b);
        }
        a.feedbackNow = feedbacksA[m - 1];
        b.feedbackNow = feedbacksB[m - 1];
    }

    float process (float x, float modulation) noexcept
    {
        Positions position;
        position.find (*this, &modulation, 1);
        Head head (*this);
        const float y = head.step (x, position, 0, feedbackNow);
        head.leave (*this);
        return y;
    }

private:
    static long ringLengthFor (long samples) noexcept;
    static constexpr long maxStretch = 256;

    // Where the modulation puts the read head does not depend on the signal: each
    // sample's whole distance and fraction, found for a stretch before the
    // recursion (a loop that runs four samples at a time).
    // And, since the write position only advances, where in the ring each
    // sample's two reads fall.
    struct Positions
    {
        float eta[maxStretch];
        int offset[maxStretch];
        int nearer[maxStretch], farther[maxStretch];

        void find (const allpassm_f& line, const float* modulation, long m) noexcept
        {
            const double excursionD = (double) line.excursionF;
            for (long k = 0; k < m; ++k)
            {
                const float position = (float) (((double) modulation[k] + 1.0) * excursionD);
                const int whole = floorToInt (position);
                offset[k] = whole;
                eta[k] = (float) whole - position + 1.0f;
            }
            // Distances behind the write position, wrapped within the line's size:
            // one step each way covers every modulation in [-1, 1]; anything wilder
            // takes the loop that wraps as often as it must.
            const int n = (int) line.size, nearest = (int) (line.size - 2 * line.excursion);
            const int wrap = (int) line.mask, at = (int) line.writeIndex;
            int outside = 0;
            for (int k = 0; k < (int) m; ++k)
            {
                int d = nearest + offset[k];
                d -= d > n ? n : 0;
                d += d < 1 ? n : 0;
                outside |= (d > n) | (d < 1);
                const int d1 = d + 1 > n ? 1 : d + 1;
                nearer[k] = (at + k - d) & wrap;
                farther[k] = (at + k - d1) & wrap;
            }
            if (outside != 0)
                for (long k = 0; k < m; ++k)
                {
                    long d = line.size - 2 * line.excursion + offset[k];
                    while (d > line.size)
                        d -= line.size;
                    while (d < 1)
                        d += line.size;
                    const long d1 = d + 1 > line.size ? 1 : d + 1;
                    nearer[k] = (int) ((line.writeIndex + k - d) & line.mask);
                    farther[k] = (int) ((line.writeIndex + k - d1) & line.mask);
                }
        }
    };

    // The recursion's state, in locals the compiler keeps in registers.
    struct Head
    {
        float* const ring;
        const long wrap;
        long at;
        float last;

        explicit Head (const allpassm_f& line) noexcept
            : ring (line.buffer.get()), wrap (line.mask), at (line.writeIndex), last (line.lastOut)
        {
        }

        void leave (allpassm_f& line) const noexcept
        {
            line.writeIndex = at;
            line.lastOut = last;
        }

        float step (float x, const Positions& positions, long k, float feedback) noexcept
        {
            const float g = positions.eta[k] * (ring[positions.nearer[k]] - last) + ring[positions.farther[k]];
            last = g;

            const float w = g * feedback + x;
            ring[at] = w;
            at = (at + 1) & wrap;
            return g - w * feedback;
        }
    };

    float readBehind (long distance) const noexcept
    {
        return buffer[(writeIndex - distance) & mask];
    }

    float feedback = 0.0f;
    float feedbackNow = 0.0f;
    std::unique_ptr<float[]> buffer;
    float lastOut = 0.0f;
    float excursionF = 0.0f;
    long size = 0;
    long capacity = 0; // the room the line offers (sizes up to capacity - 1)
    long mask = 0;     // the ring: a power of two at least capacity long, minus one
    long writeIndex = 0;
    long excursion = 0;
};
} // namespace rvb
