/*
 * Sends a unit impulse through the early-reflection block and reads timing and gain straight off
 * the output samples. impulseResponse renders in pieces, and firstNonZeroAfter then finds the
 * sample where an echo arrives. Sample rate, size and pre-delay are set before rendering, because
 * they decide where the taps fall. Other checks cover derived sizes, muting and calls without
 * samples.
 */
#include "rvb/earlyref_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Response
{
    std::vector<float> left, right;
};

// Unit impulse on the left input only.
Response impulseResponse (rvb::earlyref_f& early, long n)
{
    std::vector<float> inL ((size_t) n, 0.0f), inR ((size_t) n, 0.0f);
    inL[0] = 1.0f;
    Response out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (long o = 0; o < n; o += 256)
    {
        // The last piece takes what is left: n = 400 gives 256 and then 144. The block has to
        // carry its delay lines across calls, since an echo can lie several pieces after the
        // impulse.
        const long chunk = std::min (256L, n - o);
        early.processreplace (inL.data() + o, inR.data() + o, out.left.data() + o, out.right.data() + o, chunk);
    }
    return out;
}

// Compares with exact zero, so even the faintest leak counts as an arrival; -1 means the rest of
// the signal is silent.
long firstNonZeroAfter (const std::vector<float>& signal, long start)
{
    for (long i = start; i < (long) signal.size(); ++i)
        if (signal[(size_t) i] != 0.0f)
            return i;
    return -1;
}
} // namespace

TEST (RvbEarlyReflections, MixingAndSizesAt48k)
{
    rvb::earlyref_f early;
    EXPECT_FLOAT_EQ (early.getwet1(), 0.3f);
    EXPECT_FLOAT_EQ (early.getwet2(), 0.2f);
    EXPECT_EQ (early.getCrossDelaySamples(), 14);
    early.setSampleRate (48000.0f);
    // The cross delay follows the rate: 9 samples at 48 kHz become 8 at 44.1 kHz (9 x 44.1 / 48 is
    // about 8.3).
    EXPECT_EQ (early.getCrossDelaySamples(), 9);
    EXPECT_EQ (early.getTapCountL(), 18);
    EXPECT_EQ (early.getTapCountR(), 18);
    EXPECT_EQ (early.getLineSizeL(), 3835);
    EXPECT_EQ (early.getLineSizeR(), 3931);
    early.setSampleRate (44100.0f);
    EXPECT_EQ (early.getCrossDelaySamples(), 8);
}

TEST (RvbEarlyReflections, FirstReflectionTimeAndGain)
{
    // The first left reflection passes the diffusion all-pass and both output
    // filters; its first sample is the product of their direct gains.
    rvb::iir1_f highPass, lowPass;
    highPass.setHPF (4.0f, 48000.0f);
    lowPass.setLPF (20000.0f, 48000.0f);

    struct Case { float preDelayMs, sizeFactor; long expectedTap; };
    // 20 ms at 48 kHz adds 960 samples to the tap at 206, and half the size moves that tap to 103.
    const Case cases[] = { { 0.0f, 1.0f, 206 }, { 20.0f, 1.0f, 206 + 960 }, { 0.0f, 0.5f, 103 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedTap);
        rvb::earlyref_f early;
        early.setSampleRate (48000.0f);
        early.setRSFactor (c.sizeFactor);
        early.setPreDelay (c.preDelayMs);
        const auto out = impulseResponse (early, 6000);

        EXPECT_FLOAT_EQ (out.left[0], 0.8f); // dry share, undelayed
        EXPECT_EQ (firstNonZeroAfter (out.left, 1), c.expectedTap);
        const float b0 = early.getDiffusionAllpassL().b0;
        EXPECT_NEAR (out.left[(size_t) c.expectedTap], 0.841f * 0.3f * b0 * highPass.b1 * lowPass.b1, 1.0e-6f);
    }
}

TEST (RvbEarlyReflections, CrossPathIsNotPreDelayed)
{
    // The right output hears the left input through the 9-sample cross delay at once,
    // whatever the pre-delay.
    for (float preDelay : { 0.0f, 20.0f })
    {
        rvb::earlyref_f early;
        early.setSampleRate (48000.0f);
        early.setPreDelay (preDelay);
        // 400 samples are fewer than the 960 of a 20 ms pre-delay, so a cross path behind the
        // pre-delay would yield -1 here.
        const auto out = impulseResponse (early, 400);
        EXPECT_EQ (firstNonZeroAfter (out.right, 0), 9) << preDelay;
    }
}

TEST (RvbEarlyReflections, MuteLeavesOnlyTheOutputFiltersState)
{
    rvb::earlyref_f early;
    early.setSampleRate (48000.0f);
    impulseResponse (early, 2000);
    early.mute();
    std::vector<float> zeros (4096, 0.0f), outL (4096), outR (4096);
    early.processreplace (zeros.data(), zeros.data(), outL.data(), outR.data(), 4096);
    float peak = 0.0f;
    for (float y : outL)
        peak = std::max (peak, std::abs (y));
    EXPECT_LT (peak, 0.05f);
    EXPECT_TRUE (std::isfinite (peak));
}

TEST (RvbEarlyReflections, NothingHappensWithoutSamples)
{
    rvb::earlyref_f early;
    early.setSampleRate (48000.0f);
    // The outputs start at 5 so that a write, even of silence, would show in the samples compared
    // below.
    float in[2] = { 1.0f, 1.0f }, outL[2] = { 5.0f, 5.0f }, outR[2] = { 5.0f, 5.0f };
    early.processreplace (in, in, outL, outR, 0);
    early.processreplace (in, in, outL, outR, -4);
    EXPECT_EQ (outL[0], 5.0f);
    EXPECT_EQ (outR[1], 5.0f);
}
