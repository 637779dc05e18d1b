/*
 * Compares the tail length the processor reports with the decay actually heard after an impulse.
 * expectTailCovered sets up a rig from a TailCase, lets it settle, reads the reported length and
 * has measuredTail render somewhat beyond it. The first test runs a few short cases; the second
 * goes through the corners of decay, size and diffusion and then the presets.
 */
#include "PlatePresets.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Seconds until the wet output of an impulse stays 90 dB below its peak.
double measuredTail (ProcessorRig& rig, double renderSeconds)
{
    // The cast rounds down, so one more block is added to make the render reach at least the
    // requested time.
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
    // Ends up as the last sample in either channel above the threshold. A silent output has peak
    // and threshold 0, nothing exceeds it, and the result is 0 seconds.
    int last = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (c, i)) > threshold)
                last = std::max (last, i);
    return last / rig.sampleRate;
}

// Settings are applied in list order, so a preset has to come before the values meant to override
// it.
struct TailCase
{
    std::string name;
    std::vector<std::pair<const char*, float>> settings;
};

// The reported tail covers the measured one and is never more than twice as long
// (a host keeps processing, a render keeps writing, for what it reports).
void expectTailCovered (const TailCase& c)
{
    SCOPED_TRACE (c.name);
    ProcessorRig rig;
    // Fully wet, so the dry impulse does not set the peak that the threshold is taken from.
    rig.set ("mix", 100.0f);
    for (const auto& [id, value] : c.settings)
        rig.set (id, value);
    juce::AudioBuffer<float> settle (2, rig.blockSize);
    for (int i = 0; i < 200; ++i) // let the smoothed controls and cut-offs arrive
    {
        settle.clear();
        rig.process (settle);
    }
    const double reported = rig.processor->getTailLengthSeconds();
    // Rendering 1.3 times the reported length lets a tail that outlasts the report be seen. With 2
    // s reported, 2.6 s are rendered: a measured 2.4 s fails the first check, and a measured 0.9 s
    // fails the second, as 2 exceeds 1.8.
    const double measured = measuredTail (rig, reported * 1.3);
    EXPECT_GE (reported, measured);
    EXPECT_LE (reported, 2.0 * measured);
}
} // namespace

TEST (TailLength, CoversTheMeasuredNinetyDecibelDecay)
{
    const TailCase cases[] = { { "short and small", { { "decay", 0.1f }, { "roomSize", 0.0f } } },
                               { "short, large, Diffuse 0", { { "decay", 0.5f }, { "roomSize", 100.0f }, { "diffusion", 0.0f } } },
                               { "pre-delay", { { "decay", 1.5f }, { "roomSize", 50.0f }, { "preDelay", 250.0f } } } };
    for (const auto& c : cases)
        expectTailCovered (c);
}

// Long renders: with the listening measurements, not under ThreadSanitizer.
TEST (CleanAudio, ReportedTailCoversEveryPresetAndTheExtremes)
{
    std::vector<TailCase> cases;
    for (const float decay : { 0.1f, 12.0f })
        for (const float size : { 0.0f, 100.0f })
            for (const float diffusion : { 0.0f, 100.0f })
                cases.push_back ({ "decay " + std::to_string (decay) + " size " + std::to_string (size) + " diffuse "
                                       + std::to_string (diffusion),
                                   { { "decay", decay }, { "roomSize", size }, { "diffusion", diffusion } } });
    // Preset 1 comes first; diffusion, size and warmth then replace its values, while its decay
    // stays.
    cases.push_back ({ "Diffuse 0, full size, preset 1's decay, warmth",
                       { { "verbAlgo", 1.0f }, { "diffusion", 0.0f }, { "roomSize", 100.0f }, { "colorWarmth", 100.0f } } });
    for (int preset = 0; preset < mv::numPlatePresets; ++preset)
        cases.push_back ({ std::string (mv::PlatePresets[(size_t) preset].name), { { "verbAlgo", (float) preset } } });
    for (const auto& c : cases)
        expectTailCovered (c);
}
