#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{
// Seconds until the wet output of an impulse stays 90 dB below its peak.
double measuredTail (ProcessorRig& rig, double renderSeconds)
{
    const int blocks = (int) (renderSeconds * rig.sampleRate / rig.blockSize) + 1;
    const auto out = rig.render (blocks, [] (int b, juce::AudioBuffer<float>& buffer) {
        if (b == 0)
        {
            buffer.setSample (0, 0, 1.0f);
            buffer.setSample (1, 0, 1.0f);
        }
    });
    const float peak = std::max (out.getMagnitude (0, 0, out.getNumSamples()), out.getMagnitude (1, 0, out.getNumSamples()));
    const float threshold = peak * juce::Decibels::decibelsToGain (-90.0f);
    int last = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (c, i)) > threshold)
                last = std::max (last, i);
    return last / rig.sampleRate;
}
} // namespace

TEST (TailLength, CoversTheMeasuredNinetyDecibelDecayWithoutOvershootingByHalf)
{
    struct Case { float decay, roomSize, preDelay; };
    const Case cases[] = { { 0.1f, 0.0f, 0.0f }, { 0.1f, 100.0f, 0.0f }, { 12.0f, 0.0f, 0.0f },
                           { 12.0f, 100.0f, 0.0f }, { 1.5f, 50.0f, 250.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("decay " + std::to_string (c.decay) + " room " + std::to_string (c.roomSize));
        ProcessorRig rig;
        rig.set ("decay", c.decay);
        rig.set ("roomSize", c.roomSize);
        rig.set ("preDelay", c.preDelay);
        juce::AudioBuffer<float> settle (2, rig.blockSize);
        for (int i = 0; i < 200; ++i) // let the smoothed controls and cut-offs arrive
        {
            settle.clear();
            rig.process (settle);
        }
        const double reported = rig.processor->getTailLengthSeconds();
        const double measured = measuredTail (rig, reported * 1.3);
        EXPECT_GE (reported, measured);
        EXPECT_LE (reported, 1.5 * measured);
    }
}
