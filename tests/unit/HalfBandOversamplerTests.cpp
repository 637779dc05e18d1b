/*
 * Runs one noise signal through two oversamplers side by side and compares their memory after the
 * way up and again after the way down. Both keep their filter state across the block lengths, so a
 * difference in carried state shows up in a later block.
 */
#include "HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// The same samples as JUCE's own two-times polyphase IIR oversampler (maximum
// quality), up and down, for a stereo pair (the four-lane path) and for other
// channel counts, over blocks of several lengths, with a curve in between.
TEST (HalfBandOversampler, MatchesJucesOversamplerToTheBit)
{
    for (int channels : { 1, 2, 3 })
    {
        SCOPED_TRACE (channels);
        constexpr int maximumBlock = 512;
        // The 1 is an exponent, 2^1 = 2 times. The final flags ask for maximum quality and no
        // whole-number latency.
        juce::dsp::Oversampling<float> reference ((size_t) channels, 1,
                                                  juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        reference.initProcessing (maximumBlock);
        mv::HalfBandOversampler oversampler;
        oversampler.prepare (channels, maximumBlock);

        juce::Random random (3);
        for (int blockSize : { 512, 1, 37, 256, 512, 3 })
        {
            juce::AudioBuffer<float> expected (channels, blockSize), actual (channels, blockSize);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; ++i)
                    expected.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);
            actual.makeCopyOf (expected);

            // The way up leaves its result in each oversampler's own storage. The curve is applied
            // there in place, and the way down reads it from there, so this order must hold.
            juce::dsp::AudioBlock<float> block (expected);
            auto up = reference.processSamplesUp (block);
            oversampler.processUp (actual.getArrayOfWritePointers(), channels, blockSize);
            for (int c = 0; c < channels; ++c)
            {
                float* theirs = up.getChannelPointer ((size_t) c);
                float* mine = oversampler.getUpSampled (c);
                // Comparing bytes also tells -0 from 0, which a float comparison would not.
                ASSERT_EQ (0, std::memcmp (theirs, mine, sizeof (float) * 2 * (size_t) blockSize))
                    << "up, block of " << blockSize << ", channel " << c;
                for (int i = 0; i < 2 * blockSize; ++i)
                {
                    // The same curve on both sides, so a later difference can only come from the
                    // way down.
                    theirs[i] = std::tanh (1.5f * theirs[i]);
                    mine[i] = std::tanh (1.5f * mine[i]);
                }
            }
            reference.processSamplesDown (block);
            oversampler.processDown (actual.getArrayOfWritePointers(), channels, blockSize);
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (0, std::memcmp (expected.getReadPointer (c), actual.getReadPointer (c), sizeof (float) * (size_t) blockSize))
                    << "block of " << blockSize << ", channel " << c;
        }
    }
}
