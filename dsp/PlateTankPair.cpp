#include "PlateTankPair.h"

#include <algorithm>

namespace
{
float lengthRatio (float a, float b) noexcept { return a > b ? a / b : b / a; }

} // namespace

void PlateTankPair::prepare (float newSampleRate, float maxFactor)
{
    sampleRate = newSampleRate;
    for (auto& tank : tanks)
    {
        tank.setSampleRate (newSampleRate);
        tank.reserveRSFactor (maxFactor);
    }
    mute();
}

void PlateTankPair::mute() noexcept
{
    for (auto& tank : tanks)
        tank.mute();
    retired = Retired::idle;
    handOverPending = false;
    inputCrossfade.stop();
    inputFadeIn.stop();
}

void PlateTankPair::setSize (float factor, bool immediately) noexcept
{
    auto& tank = playing();
    if (immediately)
    {
        handOverPending = false;
        tank.glideRSFactor (factor, true);
        glideOrigin = factor;
        return;
    }

    if (! tank.isSizeGliding())
        glideOrigin = tank.getRSFactor();
    if (lengthRatio (factor, glideOrigin) <= largestGlideRatio)
    {
        tank.glideRSFactor (factor);
        return;
    }
    if (retired == Retired::idle)
    {
        handOver (factor);
        return;
    }
    // The spare still rings from the last hand-over: let it go, keep gliding until
    // it is free.
    if (retired == Retired::ringing)
        release();
    handOverPending = true;
    tank.glideRSFactor (factor);
}

void PlateTankPair::setDecay (float seconds, bool immediately) noexcept
{
    for (auto& tank : tanks)
        tank.glideDecay (seconds, immediately);
}

void PlateTankPair::setDiffusion (float amount, bool immediately) noexcept
{
    for (auto& tank : tanks)
        tank.glideDiffusion (amount, immediately);
}

void PlateTankPair::handOver (float factor) noexcept
{
    // What the old tank holds stays at the pitch it has now.
    playing().holdSize();
    active = 1 - active;

    // Settings reached the spare all along; its size and coefficients land at once.
    auto& fresh = playing();
    fresh.mute();
    fresh.glideRSFactor (factor, true);
    glideOrigin = factor;
    handOverPending = false;

    inputCrossfade.start ((long) (inputCrossfadeSeconds * sampleRate));
    inputFadeIn.start ((long) (inputFadeInSeconds * sampleRate));
    ringLeft = (long) (ringOutDecays * spare().getDecayTime() * sampleRate);
    retired = Retired::ringing;
}

void PlateTankPair::release() noexcept
{
    releaseFade.start ((long) (releaseSeconds * sampleRate));
    retired = Retired::releasing;
}

void PlateTankPair::process (float* inL, float* inR, float* outL, float* outR, int n) noexcept
{
    for (int offset = 0; offset < n;)
    {
        const int m = std::min (maxBlock, n - offset);
        if (retired == Retired::idle)
            playing().processreplace (inL + offset, inR + offset, outL + offset, outR + offset, m);
        else
            processHandOver (inL + offset, inR + offset, outL + offset, outR + offset, m);
        offset += m;
    }
}

void PlateTankPair::processHandOver (float* inL, float* inR, float* outL, float* outR, int n) noexcept
{
    // The playing tank takes the input on a short fade (a sound started mid-wave
    // would click); the retired one goes on receiving it, fading out over about
    // the time a tank takes to build up, so that it is not heard to stop before
    // the new one is heard to start.
    for (int i = 0; i < n; ++i)
    {
        const float toPlaying = inputFadeIn.next();
        const float toRetired = 1.0f - inputCrossfade.next();
        playingInL[(size_t) i] = toPlaying * inL[i];
        playingInR[(size_t) i] = toPlaying * inR[i];
        retiredInL[(size_t) i] = toRetired * inL[i];
        retiredInR[(size_t) i] = toRetired * inR[i];
    }
    playing().processreplace (playingInL.data(), playingInR.data(), outL, outR, n);
    spare().processreplace (retiredInL.data(), retiredInR.data(), retiredOutL.data(), retiredOutR.data(), n);

    for (int i = 0; i < n; ++i)
    {
        const float gain = retired == Retired::releasing ? 1.0f - releaseFade.next() : 1.0f;
        outL[i] += gain * retiredOutL[(size_t) i];
        outR[i] += gain * retiredOutR[(size_t) i];
    }

    if (retired == Retired::ringing && (ringLeft -= n) <= 0)
        release();
    if (retired == Retired::releasing && ! releaseFade.active())
    {
        retired = Retired::idle;
        if (handOverPending)
        {
            handOverPending = false;
            auto& tank = playing();
            if (lengthRatio (tank.getRSFactor(), glideOrigin) > largestGlideRatio)
                handOver (tank.getRSFactor());
        }
    }
}
