/*
 * Renders the reverb as the sum of one tank that takes the input and those still ringing. A
 * requested size is only noted; process asks the follower once per call whether to hand over.
 * handOver then switches the active tank and starts the fades, processAll applies them, and age
 * moves a retired tank on until it is free, after which process clears its lines piece by piece.
 * Each tank has a single fade whose meaning follows its role, so role and fade must change
 * together.
 */
#include "PlateTankPool.h"

#include "PlateDecayModel.h"

#include <algorithm>
#include <limits>

void PlateTankPool::prepare (float newSampleRate, float maxFactor)
{
    sampleRate = newSampleRate;
    for (auto& tank : tanks)
    {
        tank.reverb.setSampleRate (newSampleRate);
        tank.reverb.reserveRSFactor (maxFactor);
    }
    sizes.prepare (newSampleRate, playing().getRSFactor());
    // Comes after the rate is stored, since the hand-over spacing is worked out from it.
    mute();
}

void PlateTankPool::mute() noexcept
{
    for (auto& tank : tanks)
    {
        tank.reverb.mute();
        tank.silent = true;
        tank.role = Role::free;
        tank.fade.stop();
        tank.ringProgress = 0.0f;
    }
    tanks[(size_t) active].role = Role::playing;
    sizes.reset (playing().getRSFactor());
    // Counts the spacing as served, so the first new size after a clear need not wait for it.
    sinceHandOver = spacingSamples();
}

std::optional<int> PlateTankPool::freeTank() const noexcept
{
    for (int i = 0; i < numTanks; ++i)
        if (tanks[(size_t) i].role == Role::free)
            return i;
    return std::nullopt;
}

bool PlateTankPool::isHandingOver() const noexcept
{
    for (int i = 0; i < numTanks; ++i)
        if (i != active && tanks[(size_t) i].role != Role::free)
            return true;
    return false;
}

void PlateTankPool::setSize (float factor, bool immediately) noexcept
{
    if (immediately)
    {
        playing().landRSFactor (factor);
        sizes.reset (factor);
        return;
    }
    sizes.request (factor);
}

void PlateTankPool::setDecay (float seconds, bool immediately) noexcept
{
    // Free tanks get it too, to be ready for a hand-over, and a ringing tail follows the new
    // decay.
    for (auto& tank : tanks)
        tank.reverb.glideDecay (seconds, immediately);
}

void PlateTankPool::setDiffusion (float amount, bool immediately) noexcept
{
    for (auto& tank : tanks)
        tank.reverb.glideDiffusion (amount, immediately);
}

void PlateTankPool::handOver (float factor, float fadeInSeconds, float fadeOutSeconds) noexcept
{
    const auto next = freeTank();
    if (! next.has_value())
        return;

    auto& old = tanks[(size_t) active];
    old.role = Role::ringing;
    // Read before the fade restarts for its new role: a tank retired with its input at 0.4 is at
    // 0.2 when its fade out is half done.
    old.inputGainAtRetirement = old.fade.active() ? old.fade.value() : 1.0f;
    old.fade.start ((long) (fadeOutSeconds * sampleRate));
    old.ringProgress = 0.0f;

    // A free tank was cleared when it was let go (or prepared); settings reached
    // every tank all along: the size and coefficients land at once, and the
    // modulation carries on where the old tank's stands.
    active = *next;
    auto& fresh = tanks[(size_t) active];
    // A tank taken before its piecewise clearing is done gets the rest cleared now, or its old
    // tail would sound again.
    if (! fresh.silent)
        fresh.silent = fresh.reverb.silenceSome (std::numeric_limits<long>::max());
    fresh.reverb.landRSFactor (factor);
    fresh.reverb.followModulationOf (old.reverb);
    fresh.role = Role::playing;
    fresh.fade.start ((long) (fadeInSeconds * sampleRate));
    sinceHandOver = 0;
}

void PlateTankPool::age (Tank& tank, int n) noexcept
{
    if (tank.role == Role::ringing)
    {
        // Along the decay and diffusion it has now: the model's 90 dB time, scaled
        // to ringOutDecibels.
        const auto& reverb = tank.reverb;
        const double seconds = mv::plateDecay::loopNinetyDecibelSeconds (std::max (0.1f, reverb.getDecayTime()),
                                                                         reverb.getDecayDiffusion1());
        // Adds this piece's share, so a decay changed midway counts only from here on. With a
        // decay of 2 s and no all-pass gain the model gives 3.2 s for 90 dB, so 70 dB take about
        // 2.49 s.
        tank.ringProgress += (float) (n * 90.0 / (ringOutDecibels * seconds * sampleRate));
        // The input fade must end first: the release reuses the same fade, and the input would
        // otherwise be cut off mid-way.
        if (tank.ringProgress >= 1.0f && ! tank.fade.active())
        {
            tank.role = Role::releasing;
            tank.fade.start ((long) (releaseSeconds * sampleRate));
        }
    }
    else if (tank.role == Role::releasing && ! tank.fade.active())
    {
        tank.reverb.beginSilence();
        tank.silent = false;
        tank.role = Role::free;
    }
}

void PlateTankPool::process (float* inL, float* inR, float* outL, float* outR, int n) noexcept
{
    for (auto& tank : tanks)
        if (! tank.silent)
            tank.silent = tank.reverb.silenceSome (silencedPerSample * n);
    sinceHandOver += n;
    // The follower advances on every call, even when no hand-over is allowed yet.
    if (const auto size = sizes.advance (n, playing().getRSFactor()); size.has_value() && mayHandOver())
        handOver (*size);

    for (int offset = 0; offset < n;)
    {
        const int m = std::min (maxBlock, n - offset);
        // Checked for each piece, so the direct path resumes within a block once the last tail is
        // gone and the input fade has ended.
        if (! isHandingOver() && ! tanks[(size_t) active].fade.active())
            playing().processreplace (inL + offset, inR + offset, outL + offset, outR + offset, m);
        else
            processAll (inL + offset, inR + offset, outL + offset, outR + offset, m);
        offset += m;
    }
}

void PlateTankPool::processAll (float* inL, float* inR, float* outL, float* outR, int n) noexcept
{
    // The playing tank takes the input on a fade (a sound started mid-wave would
    // click; a note started slowly rings in no neighbouring modes), complementary
    // to the fade of the tank it took over from.
    auto& play = tanks[(size_t) active];
    for (int i = 0; i < n; ++i)
    {
        const float gain = play.fade.next();
        fadedL[(size_t) i] = gain * inL[i];
        fadedR[(size_t) i] = gain * inR[i];
    }
    // Runs first because it overwrites the output that the ringing tanks add to. The input is read
    // again for them, so input and output must be separate buffers.
    play.reverb.processreplace (fadedL.data(), fadedR.data(), outL, outR, n);

    for (int t = 0; t < numTanks; ++t)
    {
        auto& tank = tanks[(size_t) t];
        if (t == active || tank.role == Role::free)
            continue;
        const bool releasing = tank.role == Role::releasing;
        for (int i = 0; i < n; ++i)
        {
            // In a releasing tank the fade shapes the output, so its input stays at zero.
            const float gain = releasing || ! tank.fade.active() ? 0.0f
                                                                 : tank.inputGainAtRetirement * (1.0f - tank.fade.next());
            fadedL[(size_t) i] = gain * inL[i];
            fadedR[(size_t) i] = gain * inR[i];
        }
        tank.reverb.processreplace (fadedL.data(), fadedR.data(), ringL.data(), ringR.data(), n);
        for (int i = 0; i < n; ++i)
        {
            const float gain = releasing ? 1.0f - tank.fade.next() : 1.0f;
            outL[i] += gain * ringL[(size_t) i];
            outR[i] += gain * ringR[(size_t) i];
        }
        // Comes after rendering, so a change of role takes effect from the next piece.
        age (tank, n);
    }
}
