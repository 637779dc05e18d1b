// The chain's AVX2 build must give the samples of its plain x86-64 build, at rest
// and while everything moves: presets, sizes, cut-offs, warmth, a restore.
#include "MorvaneChain.h"
#include "VectorPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

TEST (VectorPath, BothBuildsGiveTheSameSamples)
{
    // Without AVX2 the check below that the wide chain uses it would fail, so the test is skipped
    // instead.
    if (! mv::vector_path::avx2Available())
        GTEST_SKIP() << "this CPU (or this build) has no AVX2 path";

    // Not a multiple of the eight floats an AVX2 register holds: 300 leaves 4 over, so the ends of
    // blocks are compared as well.
    constexpr int blockSize = 300;
    MorvaneChain wide, plain;
    plain.useAvx2 (false);
    ASSERT_TRUE (wide.usesAvx2());
    ASSERT_FALSE (plain.usesAvx2());

    ChainSettings settings;
    settings.colorWarmth = 70.0f;
    settings.colorAir = 40.0f;
    settings.focusStrength = 50.0f;
    settings.focusRecovery = 200.0f;
    for (auto* chain : { &wide, &plain })
    {
        chain->requests().postPreset (5);
        chain->prepare (44100.0, blockSize, 2, settings);
    }

    juce::Random random (9);
    for (int block = 0; block < 900; ++block)
    {
        // From block 300 on, the size jumps every 40 blocks: 300 / 40 is 7, odd, giving 80, and
        // from block 320 it is 8, even, giving 20.
        settings.roomSize = block < 300 ? 50.0f : 20.0f + 60.0f * (float) ((block / 40) % 2);
        settings.mix = block < 450 ? 100.0f : 55.0f;
        for (auto* chain : { &wide, &plain })
        {
            if (block == 200)
                chain->requests().postPreset (17);
            if (block == 350)
                chain->requests().setCutoff (mv::AudioThreadRequests::wetHiCut, 2500.0f);
            if (block == 600)
                chain->requests().postRestart();
        }
        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        a.clear();
        // Noise, then silence from block 250 to 500, then noise until 700 and silence again. The
        // cut-off change at 350 thus falls into a decaying tail, the restart at 600 into running
        // input.
        if (block < 250 || (block > 500 && block < 700))
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    a.setSample (c, i, 0.6f * (random.nextFloat() - 0.5f));
        b.makeCopyOf (a);
        wide.process (a, 2, 2, settings);
        plain.process (b, 2, 2, settings);
        // Compares bits, which is stricter than comparing values: 0.0 and -0.0 would count as
        // different.
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * blockSize), 0)
                << "block " << block << ", channel " << c;
    }
}

// Both builds' silence scans: one non-zero sample anywhere in any block wakes the
// chain; a negative zero is silence.
TEST (VectorPath, EitherBuildWakesOnAnySingleSample)
{
    // Without AVX2 both entries are false and the plain build simply runs twice.
    const bool builds[] = { false, mv::vector_path::avx2Available() };
    for (const bool avx2 : builds)
        for (const int length : { 1, 31, 32, 33, 255, 256, 257, 515 })
            for (const int position : { 0, length / 2, length - 1 })
                for (const auto& [value, wakes] : { std::pair { 1.1754944e-38f, true }, std::pair { -0.0f, false } })
                {
                    SCOPED_TRACE (testing::Message() << "AVX2 " << avx2 << ", " << length << " samples, at " << position
                                                     << ", value " << value);
                    MorvaneChain chain;
                    chain.useAvx2 (avx2);
                    chain.prepare (48000.0, 515, 2, {});
                    // The chain must be idle beforehand, or the check at the end would not show
                    // that this block woke it.
                    ASSERT_TRUE (chain.isIdle());
                    juce::AudioBuffer<float> block (2, length);
                    block.clear();
                    // Even positions go to the left channel and odd ones to the right, so both
                    // channels get scanned: in 32 samples, the last position, 31, lies in the
                    // right one.
                    block.setSample (position % 2, position, value);
                    chain.process (block, 2, 2, {});
                    EXPECT_EQ (chain.isIdle(), ! wakes);
                }
}
