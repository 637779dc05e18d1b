/*
 * Measures a cut filter from the outside, feeding it sines, silence or noise and reading back
 * levels, samples and the cut-off it reports. The order is the same throughout: prepare with rate
 * and channel count, set a cut-off, then process blocks in place. A target takes effect gradually
 * as samples are processed, so tests of steady behaviour discard the start, while others stop
 * midway through the glide. Filters carry state from block to block, so comparisons give each path
 * its own instance and identical input.
 */
#include "CutEQ.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Steady-state gain of a settled filter for a sine at `frequency`.
template <bool highPass>
double sineGain (double sampleRate, float cutoff, double frequency)
{
    CutEQ<float, highPass> filter;
    filter.prepare (sampleRate, 1);
    filter.setTargetCutoff (cutoff);
    const int n = (int) sampleRate;
    juce::AudioBuffer<float> buffer (1, n);
    testsignals::fillSine (buffer, frequency, sampleRate, 1.0f);
    filter.processBlock (buffer);
    // One second is rendered and only its second half measured, so the glide to the cut-off and
    // the filter's start-up have died away. At 48 kHz that is samples 24000 to 47999.
    const int settled = n / 2;
    // A full-scale sine has an RMS of sqrt(0.5), so the quotient is the linear gain: 1.0 means
    // unchanged, about 0.707 means 3 dB down.
    return testsignals::rms (buffer.getReadPointer (0) + settled, n - settled) / std::sqrt (0.5);
}
} // namespace

TEST (CutEQ, MinusThreeDecibelsAtTheCutoff)
{
    struct Case { double sampleRate; float cutoff; bool highPass; };
    const Case cases[] = { { 44100.0, 100.0f, true }, { 44100.0, 12000.0f, false }, { 48000.0, 20.0f, true },
                           { 48000.0, 1000.0f, false }, { 96000.0, 5000.0f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.cutoff) + (c.highPass ? " HP" : " LP"));
        const double gain = c.highPass ? sineGain<true> (c.sampleRate, c.cutoff, c.cutoff)
                                       : sineGain<false> (c.sampleRate, c.cutoff, c.cutoff);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (gain), -3.01, 0.1);
        // Three octaves into the passband the gain must be back to one. The highest probe is 5000
        // * 8 = 40000 Hz, still under the 48000 Hz half rate of its case; a new high-pass case
        // must keep cutoff * 8 below half its rate too.
        const double passband = c.highPass ? sineGain<true> (c.sampleRate, c.cutoff, c.cutoff * 8.0)
                                           : sineGain<false> (c.sampleRate, c.cutoff, c.cutoff / 8.0);
        EXPECT_NEAR (passband, 1.0, 0.01);
    }
}

TEST (CutEQ, GlideMovesEveryChannelTogetherAndLandsExactly)
{
    // The same block through a one-channel and a two-channel filter: channel 1
    // follows the same cut-off curve as channel 0, sample by sample.
    CutEQ<float, false> mono, stereo;
    mono.prepare (48000.0, 1);
    stereo.prepare (48000.0, 2);
    juce::AudioBuffer<float> monoBuffer (1, 480), stereoBuffer (2, 480);
    testsignals::fillSine (monoBuffer, 3000.0, 48000.0, 0.5f);
    testsignals::fillSine (stereoBuffer, 3000.0, 48000.0, 0.5f);
    mono.setTargetCutoff (1000.0f);
    stereo.setTargetCutoff (1000.0f);
    mono.processBlock (monoBuffer);
    stereo.processBlock (stereoBuffer);
    for (int i = 0; i < 480; ++i)
    {
        ASSERT_EQ (stereoBuffer.getSample (0, i), monoBuffer.getSample (0, i));
        // Exact equality is intended: if the glide advanced once per channel instead of once per
        // sample, channel 1 would be filtered with a later stretch of the curve and differ.
        ASSERT_EQ (stereoBuffer.getSample (1, i), monoBuffer.getSample (0, i));
    }
    // 10 ms in, the cut-off is on its way, not there, and has not overshot.
    EXPECT_GT (stereo.getLastCutoff(), 1000.0f);
    EXPECT_LT (stereo.getLastCutoff(), 20000.0f);

    // Within a quarter of a second it lands on the exact design of the target.
    juce::AudioBuffer<float> rest (2, 12000);
    rest.clear();
    stereo.processBlock (rest);
    // Compared without tolerance, so the glide has to end on the target itself; an approach that
    // only comes ever closer would fail.
    EXPECT_EQ (stereo.getLastCutoff(), 1000.0f);
    EXPECT_EQ (stereo.getCurrentCutoff(), 1000.0f);

    // Setting the same target again starts nothing; targets are limited to 20 Hz ... 20 kHz.
    stereo.setTargetCutoff (1000.0f);
    EXPECT_EQ (stereo.getCurrentCutoff(), 1000.0f);
    stereo.setTargetCutoff (25000.0f);
    EXPECT_EQ (stereo.getTargetCutoff(), 20000.0f);
    stereo.setTargetCutoff (5.0f);
    EXPECT_EQ (stereo.getTargetCutoff(), 20.0f);
}

TEST (CutEQ, EmptyBuffersAreLeftAlone)
{
    CutEQ<float, true> filter;
    filter.prepare (48000.0, 2);
    filter.setTargetCutoff (500.0f);
    // One buffer has no channels but 64 samples, the other two channels but no samples.
    juce::AudioBuffer<float> none (0, 64), empty (2, 0);
    filter.processBlock (none);
    filter.processBlock (empty);
    // With the 500 Hz target still pending, the last cut-off stays at its starting 20 kHz: a block
    // without audio must not advance the glide, even if it has a length.
    EXPECT_EQ (filter.getLastCutoff(), 20000.0f);
}

TEST (CutEQ, StaysStableWhenTheCutoffReachesHalfTheRate)
{
    for (double sampleRate : { 22050.0, 32000.0 })
    {
        // For 22050 Hz, half the rate is 11025, so the list lies above it, exactly on it and just
        // below it (10990). For 32000 Hz, 16000 is the exact hit and 20000 lies above.
        for (float cutoff : { 20000.0f, 11025.0f, 16000.0f, 10990.0f })
        {
            SCOPED_TRACE (std::to_string (sampleRate) + " / " + std::to_string (cutoff));
            CutEQ<float, false> lowPass;
            CutEQ<float, true> highPass;
            lowPass.prepare (sampleRate, 2);
            highPass.prepare (sampleRate, 2);
            lowPass.setTargetCutoff (cutoff);
            highPass.setTargetCutoff (cutoff);
            juce::Random random (7);
            juce::AudioBuffer<float> buffer (2, 4096);
            // Twenty blocks of 4096 samples last over 2.5 s at either rate, giving a slowly
            // growing instability time to show.
            for (int block = 0; block < 20; ++block)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
                lowPass.processBlock (buffer);
                highPass.processBlock (buffer);
                // Checked before the peak, because comparisons with NaN are false and a peak
                // search could pass over one.
                ASSERT_TRUE (testsignals::allFinite (buffer));
                ASSERT_LT (buffer.getMagnitude (0, buffer.getNumSamples()), 8.0f);
            }
        }
    }
}

// A low cut then a high cut in one pass gives what the two give one after the
// other, to the bit: at rest, while either glides, over blocks of any length.
TEST (CutEQ, TwoCutsInOnePassMatchThemInTurn)
{
    struct Case
    {
        float lowCut, highCut, lowCutLater;
        int blockSize;
    };
    for (const auto& c : { Case { 20.0f, 20000.0f, 20.0f, 512 }, Case { 120.0f, 6500.0f, 120.0f, 1 },
                           Case { 60.0f, 14000.0f, 400.0f, 37 }, Case { 1000.0f, 1000.0f, 20.0f, 256 } })
    {
        SCOPED_TRACE (c.blockSize);
        // Pair A runs in turn and pair B in one pass. Both need the same settings at the same
        // block, or their states part and every later block differs.
        CutEQ<float, true> lowA, lowB;
        CutEQ<float, false> highA, highB;
        for (auto* low : { &lowA, &lowB })
        {
            low->prepare (48000.0, 2);
            low->setCutoffNow (c.lowCut);
        }
        for (auto* high : { &highA, &highB })
        {
            high->prepare (48000.0, 2);
            high->setCutoffNow (c.highCut);
        }
        juce::AudioBuffer<float> inTurn (2, c.blockSize), inOnePass (2, c.blockSize);
        juce::Random random (7);
        // Short blocks get more rounds: 4040 of one sample, 47 of 512. In each case over 4000
        // samples follow the change at block 20.
        for (int block = 0; block < 4000 / c.blockSize + 40; ++block)
        {
            if (block == 20)
            {
                lowA.setTargetCutoff (c.lowCutLater);
                lowB.setTargetCutoff (c.lowCutLater);
            }
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < c.blockSize; ++i)
                    inTurn.setSample (channel, i, random.nextFloat() - 0.5f);
            // Copied before the first filter runs, since processing overwrites inTurn.
            inOnePass.makeCopyOf (inTurn);
            lowA.processBlock (inTurn);
            highA.processBlock (inTurn);
            lowB.processBlockThen (highB, inOnePass);
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_EQ (0, std::memcmp (inTurn.getReadPointer (channel), inOnePass.getReadPointer (channel),
                                           sizeof (float) * (size_t) c.blockSize))
                    << "block " << block;
        }
    }
}
