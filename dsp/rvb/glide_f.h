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
    // `initialSlope` is the speed to leave with, as a share of the whole glide per
    // glide length (0 leaves at rest; at most 3, beyond which the curve overshoots).
    void start (long samples, float initialSlope = 0.0f) noexcept
    {
        total = std::max (1L, samples);
        remaining = total;
        position = 0.0f;
        slope = std::clamp (initialSlope, 0.0f, 3.0f);
    }

    // Starts a glide to a new target from where this one is now. While moving on in
    // the same direction it keeps its speed, so that a stream of targets (automation,
    // one per block) moves smoothly instead of starting from rest at every one.
    // `oldSpan` is the running glide's whole way (target - start) and `newSpan` the
    // way from here to the new target, in the quantity the owner glides.
    void restart (long samples, float oldSpan, float newSpan) noexcept
    {
        const float carried = active() && newSpan != 0.0f ? oldSpan * speed() * (float) samples / newSpan : 0.0f;
        start (samples, carried);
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
    // and arrives at rest (no sudden change of speed, so no kink in a pitch glide).
    // Counted from the samples left rather than summed: it never drifts and ends
    // exactly at 1.
    float next() noexcept { return advance (1); }

    // Advances `samples` at once (at most to the end) and returns the position there.
    float advance (long samples) noexcept
    {
        if (remaining <= 0)
            return 1.0f;
        remaining = std::max (0L, remaining - samples);
        const double t = 1.0 - (double) remaining / (double) total;
        position = (float) (t * t * (3.0 - 2.0 * t) + (double) slope * t * (1.0 - t) * (1.0 - t));
        return position;
    }

    // The share of the whole glide covered per sample now.
    float speed() const noexcept
    {
        if (remaining <= 0)
            return 0.0f;
        const double t = 1.0 - (double) remaining / (double) total;
        return (float) ((6.0 * t * (1.0 - t) + (double) slope * (1.0 - t) * (1.0 - 3.0 * t)) / (double) total);
    }

    static float mix (float from, float to, float position) noexcept { return from + (to - from) * position; }

    // Gains for a cross-fade between two read heads of a line.
    struct Gains
    {
        float from, to;
    };
    // For unrelated signals, whose powers add: together they keep the level.
    // Only outside a feedback loop: for related signals the sum is up to 3 dB louder.
    static Gains equalPower (float position) noexcept
    {
        const float angle = 1.5707963f * position;
        return { std::cos (angle), std::sin (angle) };
    }
    // Inside a feedback loop: never louder than the louder head, so the loop
    // cannot grow, at the price of a dip for unrelated signals mid-way.
    static Gains complementary (float position) noexcept { return { 1.0f - position, position }; }

    // Samples for a length glide whose largest move is `largestMove` samples: never
    // faster than maximumLengthSpeed samples per sample (a pitch glide of at most
    // two semitones; the S-curve peaks at 1.5 times its mean speed), never shorter
    // than minimumLengthGlideSeconds.
    static long lengthGlideSamples (float largestMove, float sampleRate) noexcept
    {
        return (long) std::ceil (std::max (minimumLengthGlideSeconds * sampleRate, 1.5f * largestMove / maximumLengthSpeed));
    }

    static constexpr float minimumLengthGlideSeconds = 0.05f;
    static constexpr float maximumLengthSpeed = 0.125f;

private:
    long total = 1;
    long remaining = 0;
    float position = 1.0f;
    float slope = 0.0f;
};
} // namespace rvb
