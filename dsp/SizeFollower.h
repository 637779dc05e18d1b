#pragma once

#include "CutoffGlide.h"

#include <cmath>
#include <optional>

// Which size the plate tanks should take while a host moves the size. Each new
// size means a hand-over between tanks (what a tank plays is never read at two
// lengths), and two tanks of different sizes hold a note in unrelated phases: at
// every hand-over a held note can dip. So a size moved once (a step, a knob let
// go) lands exactly as soon as it has held still for stillSeconds, while a size
// that keeps moving (an automation lane, an LFO) is followed along a slow
// two-stage smoothing, and only once that has moved more than followBand from
// the size the tanks play: a fast LFO then settles on its mean instead of
// handing over from one random size to the next, and a lane that moves less
// than that is taken up where it stops.
class SizeFollower
{
public:
    static constexpr float stillSeconds = 0.1f;
    // Changes this long, without a pause of stillSeconds, are a lane to follow.
    static constexpr float movingSeconds = 0.2f;
    // Per smoothing stage: an LFO at 2 Hz keeps within followBand of its mean.
    static constexpr float smoothingSeconds = 0.5f;
    static constexpr float followBand = 0.03f; // as a share of the size factor

    void prepare (double sampleRate, float factor) noexcept
    {
        rate = sampleRate;
        smoothed.prepare (sampleRate, smoothingSeconds);
        reset (factor);
    }

    // A size that lands at once (a silent reverb, a preset).
    void reset (float factor) noexcept
    {
        requested = factor;
        smoothed.setNow (factor);
        sinceChange = stillSamples();
        movingFor = 0;
    }

    void request (float factor) noexcept
    {
        if (factor == requested)
            return;
        if (sinceChange >= stillSamples())
        {
            // A new move begins, from the size that landed last.
            movingFor = 0;
            smoothed.setNow (requested);
        }
        requested = factor;
        sinceChange = 0;
        smoothed.setTarget (factor);
    }

    // Advances n samples; the size the tanks should take now, if not the one
    // they play.
    std::optional<float> advance (long n, float playing) noexcept
    {
        const float following = smoothed.advance (n);
        sinceChange += n;
        movingFor += n;
        if (sinceChange >= stillSamples())
        {
            if (requested != playing)
                return requested;
            return std::nullopt;
        }
        if (movingFor >= (long) (movingSeconds * rate) && std::abs (following / playing - 1.0f) > followBand)
            return following;
        return std::nullopt;
    }

private:
    long stillSamples() const noexcept { return (long) (stillSeconds * rate); }

    double rate = 44100.0;
    mv::CutoffGlide smoothed;
    float requested = 1.0f;
    long sinceChange = 0;
    long movingFor = 0;
};
