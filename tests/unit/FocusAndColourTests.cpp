/*
 * Feeds a ducker, a high shelf and a saturator with constant, silent or sine buffers and compares
 * gains, curves and samples with figures worked out beforehand. Each processor is prepared first,
 * then given its amount where it has one, then run block by block, because gains move by smoothing
 * and need time to settle. Ducker tests share one helper that runs blocks until the gain is at
 * rest; the others drive their processor directly. Exact comparisons mark results that must hit a
 * value or leave the signal untouched, tolerances mark rounded mathematics.
 */
#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "FocusDucker.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// Returns the gain the ducker rests at for constant dry levels, one level per channel. The default
// 50 blocks of 512 are 25600 samples, about 0.53 s at 48 kHz, which leaves the smoothing time to
// finish. The list needs at least one level, since the last channel is read.
float settleDucker (FocusDucker& ducker, std::initializer_list<float> dryLevels, float strength, int blocks = 50)
{
    const int channels = (int) dryLevels.size();
    juce::AudioBuffer<float> dry (channels, 512), wet (channels, 512);
    float gain = 1.0f;
    for (int b = 0; b < blocks; ++b)
    {
        int c = 0;
        for (float level : dryLevels)
            juce::FloatVectorOperations::fill (dry.getWritePointer (c++), level, 512);
        // The wet goes back to 1.0 before each block because process writes the gain into it. That
        // makes an output sample the gain itself; without the refill the gains of successive
        // blocks would multiply.
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (wet.getWritePointer (ch), 1.0f, 512);
        ducker.process (dry, wet, strength, 150.0f);
        gain = wet.getSample (channels - 1, 511);
        EXPECT_EQ (wet.getSample (0, 511), gain); // one gain for every channel
    }
    return gain;
}
} // namespace

TEST (FocusDucker, LeavesTheWetAloneAtZeroStrength)
{
    FocusDucker ducker;
    ducker.prepare (48000.0, 2);
    // The keys are loud, so only the zero strength can hold the gain at exactly 1.
    EXPECT_EQ (settleDucker (ducker, { 1.0f, -0.9f }, 0.0f), 1.0f);
}

TEST (FocusDucker, FullStrengthAtHalfLevelReducesBy38Decibels)
{
    FocusDucker ducker;
    ducker.prepare (48000.0, 2);
    const float gain = settleDucker (ducker, { 0.5f, 0.5f }, 100.0f);
    // The same gain is checked twice: 20 log10 (0.01225) is about -38.24 dB. The decibel check is
    // the tighter one, as 0.0001 at this level is about 0.07 dB.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (gain), -38.23f, 0.02f);
    EXPECT_NEAR (gain, 0.01225f, 0.0001f);
}

TEST (FocusDucker, OneLoudChannelDucksBoth)
{
    FocusDucker ducker;
    ducker.prepare (48000.0, 2);
    // The silent channel comes first, so a key taken from channel 0 alone would not duck, and an
    // averaged key would give less reduction than two channels at 0.5.
    const float gain = settleDucker (ducker, { 0.0f, 0.5f }, 100.0f);
    EXPECT_NEAR (gain, 0.01225f, 0.0001f);
}

TEST (FocusDucker, KneeHasItsTwoPieces)
{
    // With a ratio of 4 the slope is 1 - 1/4 = 0.75. From 6 dB on the values fit 0.75 x (x - 3),
    // giving 2.25 at 6 and 5.25 at 10; just below, 5.99 fits the quadratic 0.75 x 5.99² / 24 =
    // 1.121.
    EXPECT_FLOAT_EQ (FocusDucker::reductionDb (6.0f, 4.0f), 2.25f);
    EXPECT_NEAR (FocusDucker::reductionDb (5.99f, 4.0f), 1.121f, 0.001f);
    EXPECT_FLOAT_EQ (FocusDucker::reductionDb (10.0f, 4.0f), 5.25f);
}

TEST (FocusDucker, NonFiniteKeyDoesNotStick)
{
    FocusDucker ducker;
    ducker.prepare (48000.0, 1);
    juce::AudioBuffer<float> dry (1, 64), wet (1, 64);
    dry.clear();
    dry.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    dry.setSample (0, 9, std::numeric_limits<float>::infinity());
    wet.clear();
    // The same ducker goes on to the silent blocks below. Had the NaN or infinity entered its
    // smoothing state, it would persist there and the gain could not come back to exactly 1.
    ducker.process (dry, wet, 100.0f, 150.0f);
    EXPECT_EQ (settleDucker (ducker, { 0.0f }, 100.0f, 20), 1.0f);
}

TEST (AirEQ, GlidesToATwelveDecibelShelf)
{
    AirEQ<float> air;
    air.prepare (48000.0, 2);
    air.setAmount (100.0f);
    juce::AudioBuffer<float> buffer (2, 8);
    // The glide advances once per process call, not per sample, so blocks of 8 samples are enough:
    // after 95 calls it is still short of 12 dB and the next call lands on it.
    for (int block = 0; block < 95; ++block)
        air.process (buffer);
    EXPECT_LT (air.getCurrentGainDb(), 12.0f);
    air.process (buffer);
    EXPECT_EQ (air.getCurrentGainDb(), 12.0f); // floor(0.002 x 48000) = 96 blocks

    juce::dsp::IIR::Coefficients<float> shelf (air.designFor (12.0f));
    EXPECT_NEAR (juce::Decibels::gainToDecibels (shelf.getMagnitudeForFrequency (22000.0, 48000.0)), 12.0, 0.3);
    // 10 kHz is the middle of the slope, where the shelf has half its gain in decibels: 6 of 12.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (shelf.getMagnitudeForFrequency (10000.0, 48000.0)), 6.0, 0.5);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (shelf.getMagnitudeForFrequency (200.0, 48000.0)), 0.0, 0.05);
}

TEST (AirEQ, FlatShelfPassesTheSignal)
{
    AirEQ<float> air;
    air.prepare (44100.0, 2);
    air.setAmount (0.0f);
    juce::AudioBuffer<float> buffer (2, 1024), original;
    testsignals::fillSine (buffer, 9000.0, 44100.0, 0.7f);
    original.makeCopyOf (buffer);
    // Compared within a millionth rather than bit for bit, so a filter running with flat
    // coefficients also passes.
    air.process (buffer);
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (buffer.getSample (1, i), original.getSample (1, i), 1.0e-6f);
}

TEST (AnalogWarmth, BypassIsExactAtOrBelowATenthOfAPercent)
{
    AnalogWarmth<float> warmth;
    warmth.prepare (48000.0, 2, 256);
    // The threshold is inclusive: 0.1 itself still bypasses, and 0.2 below is already active.
    for (float amount : { 0.0f, 0.05f, 0.1f })
    {
        warmth.setAmount (amount);
        EXPECT_FALSE (warmth.isActive());
        juce::AudioBuffer<float> buffer (2, 256), original;
        testsignals::fillSine (buffer, 440.0, 48000.0, 0.9f);
        original.makeCopyOf (buffer);
        warmth.process (buffer);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));
    }
    warmth.setAmount (0.2f);
    EXPECT_TRUE (warmth.isActive());
    // 0.2 % of 12 dB is 0.024 dB, and 10^(0.024 / 20) = 1.0028.
    EXPECT_NEAR (warmth.getDriveTarget(), 1.0028f, 1.0e-4f);
}

// The curve's tanh against the library's, across the floats (every 61st bit
// pattern of the positive ones, and their negatives).
TEST (AnalogWarmth, TanhIsCloseToTheLibrarysAndOdd)
{
    double worst = 0.0;
    long notOdd = 0;
    // 0x7f800000 is the bit pattern of infinity, so the loop runs from zero through the finite
    // floats, about 35 million of them.
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 61)
    {
        float y;
        std::memcpy (&y, &bits, sizeof y);
        const float t = AnalogWarmth<float>::tanhOf (y);
        // The reference is computed in double, so its own rounding is negligible beside the bound
        // of 1.25e-7, roughly two float steps just below 1.
        worst = std::max (worst, std::abs ((double) t - std::tanh ((double) y)));
        notOdd += AnalogWarmth<float>::tanhOf (-y) == -t ? 0 : 1;
    }
    EXPECT_LT (worst, 1.25e-7);
    EXPECT_EQ (notOdd, 0);
    EXPECT_EQ (AnalogWarmth<float>::tanhOf (std::numeric_limits<float>::infinity()), 1.0f);
    // A NaN must come out as a finite 1 of either sign, hence the absolute value.
    EXPECT_EQ (std::abs (AnalogWarmth<float>::tanhOf (std::numeric_limits<float>::quiet_NaN())), 1.0f);
}

TEST (AnalogWarmth, CurveAndSmallSignalSlope)
{
    EXPECT_NEAR (AnalogWarmth<float>::curve (3.981f), 0.99998f, 1.0e-5f);
    EXPECT_FLOAT_EQ (AnalogWarmth<float>::curve (-0.5f), -AnalogWarmth<float>::curve (0.5f));

    AnalogWarmth<float> warmth;
    warmth.prepare (48000.0, 2, 512);
    warmth.setAmount (0.2f);
    juce::AudioBuffer<float> buffer (2, 512);
    double in = 0.0, out = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        // The last argument moves the sine on by 512 samples a block, so it runs on without a jump
        // at block edges. At 0.001 the curve is practically straight, and the level ratio is its
        // slope.
        testsignals::fillSine (buffer, 1000.0, 48000.0, 0.001f, block * 512L);
        // Measured before process overwrites the buffer, and only from block 20 on, when the drive
        // has settled.
        if (block >= 20)
            in += testsignals::rms (buffer.getReadPointer (1), 512);
        warmth.process (buffer);
        if (block >= 20)
            out += testsignals::rms (buffer.getReadPointer (1), 512);
    }
    // -1.41 dB is the curve's slope near zero, a factor of about 0.85; 0.024 dB is the drive at an
    // amount of 0.2.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (out / in), -1.41 + 0.024, 0.05);
}

TEST (AnalogWarmth, HandlesBlocksLongerThanPrepared)
{
    AnalogWarmth<float> warmth;
    warmth.prepare (44100.0, 2, 64);
    warmth.setAmount (100.0f);
    juce::AudioBuffer<float> buffer (2, 1000);
    testsignals::fillSine (buffer, 300.0, 44100.0, 1.0f);
    warmth.process (buffer);
    EXPECT_TRUE (testsignals::allFinite (buffer));
    // A full-scale sine at full amount may exceed 1 by no more than 0.2, also past the 64 samples
    // prepared for.
    EXPECT_LE (buffer.getMagnitude (0, 1000), 1.2f);
}
