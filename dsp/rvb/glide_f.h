#pragma once

#include <algorithm>
#include <cmath>

namespace rvb
{
// Progress of a glide, from 0 to exactly 1 over a number of samples; the owner
// keeps the start and end values and mixes them with `mix`.
class glide_f
{
public:
    void start (long samples) noexcept
    {
        remaining = std::max (1L, samples);
        step = 1.0f / (float) remaining;
        position = 0.0f;
    }

    void stop() noexcept
    {
        remaining = 0;
        position = 1.0f;
    }

    bool active() const noexcept { return remaining > 0; }
    float value() const noexcept { return position; }

    // Advances one sample and returns the new position.
    float next() noexcept
    {
        if (remaining <= 0)
            return 1.0f;
        position = --remaining == 0 ? 1.0f : position + step;
        return position;
    }

    static float mix (float from, float to, float position) noexcept { return from + (to - from) * position; }

    // Samples for a length glide whose largest move is `largestMove` samples: never
    // faster than maximumLengthSpeed samples per sample (a pitch glide of at most
    // about four semitones), never shorter than minimumLengthGlideSeconds.
    static long lengthGlideSamples (float largestMove, float sampleRate) noexcept
    {
        return (long) std::ceil (std::max (minimumLengthGlideSeconds * sampleRate, largestMove / maximumLengthSpeed));
    }

    static constexpr float minimumLengthGlideSeconds = 0.05f;
    static constexpr float maximumLengthSpeed = 0.25f;

private:
    long remaining = 0;
    float step = 0.0f;
    float position = 1.0f;
};
} // namespace rvb
