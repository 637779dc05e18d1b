/*
 * Drives the plate engine with repeatable noise bursts or a constant level and checks its output,
 * its chunk count and the settings its stages hold. Tests write to the engine's public record;
 * prepare takes in what is there, and process takes up later changes. Comparisons between two
 * engines rely on both receiving the same input, so any difference comes from the record. Several
 * tests change the record after the input has gone silent, to see what happens to the ringing
 * tail.
 */
#include "MorvanePlateDSP.h"
#include "rvb/iir1_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct EngineRun
{
    std::vector<float> left, right;
};

// Drives an engine with a burst of noise followed by silence, in host blocks of
// `blockSize`; `beforeBlock` may change the record before each block.
template <typename BeforeBlock>
EngineRun render (MorvanePlateDSP& engine, int blocks, int blockSize, BeforeBlock&& beforeBlock)
{
    EngineRun run;
    // The fixed seed gives each render the same noise, without which two engines could not be
    // compared sample by sample.
    juce::Random random (42);
    std::vector<float> inL ((size_t) blockSize), inR ((size_t) blockSize), outL ((size_t) blockSize), outR ((size_t) blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Noise for 8 blocks, 4096 samples at the usual 512, then silence: later output is
            // only the tail.
            const bool burst = b < 8;
            inL[(size_t) i] = burst ? random.nextFloat() - 0.5f : 0.0f;
            inR[(size_t) i] = burst ? random.nextFloat() - 0.5f : 0.0f;
        }
        // Runs before process, so a change made for block b is already heard in block b.
        beforeBlock (b);
        float* in[] = { inL.data(), inR.data() };
        float* out[] = { outL.data(), outR.data() };
        engine.process (in, out, blockSize);
        run.left.insert (run.left.end(), outL.begin(), outL.end());
        run.right.insert (run.right.end(), outR.begin(), outR.end());
    }
    return run;
}

EngineRun render (MorvanePlateDSP& engine, int blocks, int blockSize = 512)
{
    return render (engine, blocks, blockSize, [] (int) {});
}

// Fields a test sets before this call are taken in by prepare; those set after it wait for the
// next process call.
void prepareWith (MorvanePlateDSP& engine, double sampleRate = 48000.0)
{
    engine.prepare (sampleRate);
    engine.params.version = 1;
}
} // namespace

TEST (PlateEngine, WorksInChunksOf256)
{
    MorvanePlateDSP engine;
    prepareWith (engine);
    render (engine, 1, 600);
    EXPECT_EQ (engine.getChunksRendered(), 3); // 256, 256, 88
}

TEST (PlateEngine, EmptyBlockStillAppliesAChangedRecord)
{
    MorvanePlateDSP engine;
    prepareWith (engine);
    engine.params.decay = 7.0f;
    float* none[] = { nullptr, nullptr };
    // A length of 0 must not touch the null channel pointers, yet the record is still applied,
    // with no chunk counted.
    engine.process (none, none, 0);
    EXPECT_EQ (engine.getApplied().decay, 7.0f);
    EXPECT_EQ (engine.getChunksRendered(), 0);
}

TEST (PlateEngine, DampingDesignLimitsAndBranchGains)
{
    struct Case { double sampleRate; float hiFreq, hiMult, loMult; float expectedCutoff, highGain, lowGain; };
    // A cut-off of 1000 Hz is raised to 2000, and 15000 Hz at a rate of 22050 is lowered to 0.45 x
    // 22050 = 9922.5. The gains are -3 dB times the high multiplier and -1.5 dB times the low one:
    // 0.5 gives 10^(-0.075) and 0.3 gives 10^(-0.0225).
    const Case cases[] = {
        { 48000.0, 1000.0f, 1.0f, 1.0f, 2000.0f, std::pow (10.0f, -0.15f), std::pow (10.0f, -0.075f) },
        { 22050.0, 15000.0f, 0.0f, 0.0f, 9922.5f, 1.0f, 1.0f },
        { 44100.0, 6000.0f, 0.5f, 0.3f, 6000.0f, std::pow (10.0f, -0.075f), std::pow (10.0f, -0.0225f) },
    };
    for (const auto& c : cases)
    {
        MorvanePlateDSP engine;
        engine.params.dampingHiFreq = c.hiFreq;
        engine.params.dampingHiMult = c.hiMult;
        engine.params.dampingLoMult = c.loMult;
        engine.prepare (c.sampleRate);
        // Read straight after prepare, so the design may not wait for a first block.
        EXPECT_FLOAT_EQ (engine.getInputDampCutoff(), c.expectedCutoff);
        EXPECT_NEAR (engine.getOutputHighGain(), c.highGain, 1.0e-6f);
        EXPECT_NEAR (engine.getOutputLowGain(), c.lowGain, 1.0e-6f);
    }
}

TEST (PlateEngine, SlowestRateDrivesModulationAtMinimumAndRaisesSpinLimit)
{
    MorvanePlateDSP engine;
    prepareWith (engine);
    engine.params.modRate = 0.02f;
    engine.params.spinLim = 0.01f;
    // The rate smoother advances once per 256-sample chunk over floor(0.02 x 48000) steps.
    render (engine, 960 / 2 + 1);
    // The limit asked for was 0.01; the engine holds it at no less than 0.05.
    EXPECT_FLOAT_EQ (engine.getTank().getSpin(), 0.05f);
    rvb::iir1_f expected;
    expected.setLPF (0.02f, 48000.0f);
    EXPECT_EQ (engine.getTank().getModLP_L().a, expected.a);
}

TEST (PlateEngine, ZeroWidthMakesTheLateSignalMono)
{
    MorvanePlateDSP engine;
    // Early level 0 leaves only the late signal, the part under test.
    engine.params.width = 0.0f;
    engine.params.earlyLvl = 0.0f;
    prepareWith (engine);
    const auto run = render (engine, 40);
    EXPECT_EQ (run.left, run.right);

    // The counterpart at the default width: without it, an engine whose output was mono anyway
    // would pass.
    MorvanePlateDSP wide;
    wide.params.earlyLvl = 0.0f;
    prepareWith (wide);
    const auto wideRun = render (wide, 40);
    EXPECT_NE (wideRun.left, wideRun.right);
}

TEST (PlateEngine, OutputIsBoundedFarAboveMusicalLevels)
{
    MorvanePlateDSP engine;
    prepareWith (engine);
    std::vector<float> loud (512, 50.0f), outL (512), outR (512);
    float* in[] = { loud.data(), loud.data() };
    float* out[] = { outL.data(), outR.data() };
    float peak = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        engine.process (in, out, 512);
        for (float y : outL)
            peak = std::max (peak, std::abs (y));
    }
    // Equality says two things: the constant 50 drives the output up to the limit, and no sample
    // goes beyond it.
    EXPECT_EQ (peak, MorvanePlateDSP::outputLimit);
}

TEST (PlateEngine, ChangingAFieldNoStageReadsLeavesTheOutputIdentical)
{
    MorvanePlateDSP reference, changed;
    prepareWith (reference);
    prepareWith (changed);
    const auto expected = render (reference, 60);
    // The changes come while the tail rings. Taking up the new record must not reset or disturb a
    // running stage, or the samples would differ.
    const auto actual = render (changed, 60, 512, [&] (int block) {
        if (block == 20)
            changed.params.inDamp = 0.5f;
        if (block == 30)
            changed.params.tankDamp = 0.25f;
    });
    EXPECT_EQ (actual.left, expected.left);
    EXPECT_EQ (actual.right, expected.right);
}

TEST (PlateEngine, MovingWidthOnlyChangesWhatWidthExplains)
{
    MorvanePlateDSP reference, moving;
    for (auto* engine : { &reference, &moving })
    {
        engine->params.earlyLvl = 0.0f;
        engine->params.lateLvl = 1.0f;
        engine->params.width = 1.0f;
        prepareWith (*engine);
    }
    constexpr float lowestWidth = 0.6f;
    const auto fixed = render (reference, 80);
    const auto moved = render (moving, 80, 512, [&] (int block) {
        // The sine moves the width between 0.6 and 1.0, a new value each block, from block 20 on.
        if (block >= 20)
            moving.params.width = lowestWidth + (1.0f - lowestWidth) * (0.5f + 0.5f * std::sin ((float) block));
    });

    // out = mid + w (late - mid): with the fixed render as `late`, the moved render
    // may differ from it by at most (1 - w) |late - mid|.
    for (size_t i = 0; i < fixed.left.size(); ++i)
    {
        const float mid = 0.5f * (fixed.left[i] + fixed.right[i]);
        // At width 1 the fixed render is the late signal itself. With left 0.5 and right 0.1, mid
        // is 0.3 and the side 0.2, so the left may move by at most 0.4 x 0.2 = 0.08. The small
        // addend covers rounding.
        const float allowed = (1.0f - lowestWidth) * std::abs (fixed.left[i] - mid) + 1.0e-6f;
        ASSERT_LE (std::abs (moved.left[i] - fixed.left[i]), allowed) << i;
    }
}

TEST (PlateEngine, RoomSizeChangeKeepsTheTail)
{
    MorvanePlateDSP engine;
    prepareWith (engine);
    const auto run = render (engine, 60, 512, [&] (int block) {
        if (block == 30)
            engine.params.roomSize = 0.3f;
    });
    double energyAfter = 0.0;
    // Block 30, the first with the new size. The input has been silent since block 8, so energy
    // here can only be tail that survived the change.
    for (size_t i = 30 * 512; i < 31 * 512; ++i)
        energyAfter += (double) run.left[i] * run.left[i];
    EXPECT_GT (energyAfter, 1.0e-6);
}

TEST (PlateEngine, SizeMovesLandOnTheNewLengthsAndFollowTheLatestSetting)
{
    MorvanePlateDSP engine;
    prepareWith (engine);
    engine.params.roomSize = 1.0f;
    // A short decay lets the old tanks ring out within the render, so that one becomes free for
    // the latest setting.
    engine.params.decay = 1.0f;
    MorvanePlateDSP direct;
    direct.params = engine.params;
    direct.params.roomSize = 0.0f;
    // Prepared at the final size with no moves, this engine supplies the lengths the moving one
    // must reach.
    prepareWith (direct);

    // A stream of settings, one per block, as a host's automation sends: the input
    // moves to a free tank at the first; the latest setting waits while every other
    // tank still rings out, and lands as soon as one is free.
    const auto run = render (engine, 260, 512, [&] (int block) {
        // Block 40 asks for 0.9 and block 49 for 0, the size of the direct engine.
        if (block >= 40 && block < 50)
            engine.params.roomSize = 1.0f - 0.1f * (float) (block - 39);
        if (block == 41)
        {
            // Seen before block 41 is processed, so the handover began with the first change, in
            // block 40.
            EXPECT_TRUE (engine.isHandingOverTanks());
        }
    });
    // The 210 blocks after the last change, about 2.2 s, are the time allowed for the waiting
    // setting to land.
    EXPECT_FALSE (engine.getTank().isGliding());
    EXPECT_EQ (engine.getTank().getLineLengths(), direct.getTank().getLineLengths());
    EXPECT_EQ (engine.getTank().getTapsL(), direct.getTank().getTapsL());
    EXPECT_EQ (engine.getTank().getTankDelay(), direct.getTank().getTankDelay());
    EXPECT_FLOAT_EQ (engine.getTank().getDecay(), direct.getTank().getDecay());
    double energyAfter = 0.0;
    // Blocks 50 to 53 follow the last change; the tail must still sound there although the tanks
    // are changing over.
    for (size_t i = 50 * 512; i < 54 * 512; ++i)
        energyAfter += (double) run.left[i] * run.left[i];
    EXPECT_GT (energyAfter, 1.0e-6);
}
