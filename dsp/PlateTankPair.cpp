#include "PlateTankPair.h"

#include <algorithm>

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
    sizeForSpare = 0.0f;
    playingFor = 0;
    retiredInputFade.stop();
    inputFadeIn.stop();
}

void PlateTankPair::setSize (float factor, bool immediately) noexcept
{
    auto& tank = playing();
    sizeForSpare = 0.0f;
    if (immediately)
    {
        tank.glideRSFactor (factor, true);
        return;
    }
    // Back to the size it is at or going to: only a waiting size is dropped.
    const bool moves = factor != tank.getRSFactor();
    if (moves && playingFor >= (long) (youngSeconds * sampleRate))
    {
        if (retired == Retired::ringing && ringTotal - ringLeft >= (long) (quietEnoughDecays * spare().getDecayTime() * sampleRate))
            release();
        if (retired == Retired::idle)
        {
            handOver (factor);
            return;
        }
        if (retired == Retired::releasing)
        {
            sizeForSpare = factor; // the playing tank holds until the spare is free
            return;
        }
    }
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
    // The old tank rings out at the size it has.
    playing().holdSize();
    active = 1 - active;

    // Settings reached the spare all along; its size and coefficients land at once.
    auto& fresh = playing();
    fresh.mute();
    fresh.glideRSFactor (factor, true);
    playingFor = 0;
    sizeForSpare = 0.0f;

    retiredInputFade.start ((long) (retiredInputFadeSeconds * sampleRate));
    inputFadeIn.start ((long) (inputFadeInSeconds * sampleRate));
    ringLeft = ringTotal = (long) (ringOutDecays * spare().getDecayTime() * sampleRate);
    retired = Retired::ringing;
}

void PlateTankPair::release() noexcept
{
    releaseFade.start ((long) (releaseSeconds * sampleRate));
    retired = Retired::releasing;
}

void PlateTankPair::process (float* inL, float* inR, float* outL, float* outR, int n) noexcept
{
    playingFor += n;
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
        const float toRetired = 1.0f - retiredInputFade.next();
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
        if (sizeForSpare > 0.0f)
            handOver (sizeForSpare);
    }
}
