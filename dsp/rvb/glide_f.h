#pragma once

#include <algorithm>

namespace rvb
{
// Progress of a glide, from 0 to exactly 1 over a number of samples; the owner
// keeps the start and end values and mixes them with `mix`.
class glide_f
{
public:
    void start (long samples) noexcept
    {
        total = std::max (1L, samples);
        remaining = total;
        position = 0.0f;
    }

    void stop() noexcept
    {
        remaining = 0;
        position = 1.0f;
    }

    bool active() const noexcept { return remaining > 0; }
    long samplesLeft() const noexcept { return remaining; }
    float value() const noexcept { return position; }

    // Advances one sample and returns the new position, on an S-curve that leaves
    // and arrives at rest (no sudden change of speed at either end). Counted from
    // the samples left rather than summed: it never drifts and ends exactly at 1.
    float next() noexcept
    {
        if (remaining <= 0)
            return 1.0f;
        --remaining;
        const double t = 1.0 - (double) remaining / (double) total;
        position = (float) (t * t * (3.0 - 2.0 * t));
        return position;
    }

    // What m calls of next() return, in a loop the compiler runs several samples
    // at a time.
    void nextRun (float* positions, long m) noexcept
    {
        const long left = remaining;
        const double length = (double) total;
        for (long j = 0; j < m; ++j)
        {
            const long after = left - 1 - j;
            const double t = 1.0 - (double) after / length;
            positions[j] = after < 0 ? 1.0f : (float) (t * t * (3.0 - 2.0 * t));
        }
        if (m > 0 && left > 0)
        {
            remaining = std::max (0L, left - m);
            position = positions[std::min (m, left) - 1];
        }
    }

    static float mix (float from, float to, float position) noexcept { return from + (to - from) * position; }

private:
    long total = 1;
    long remaining = 0;
    float position = 1.0f;
};
} // namespace rvb
