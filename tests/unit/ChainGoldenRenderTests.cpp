// The whole chain (cuts, engine, focus, air, warmth, mix and gains) against renders
// recorded from it: every preset, a noise burst and a tonal pad, warmth off and on.
// Faster code must sound the same: every recorded sample within 1e-6 of full scale.
// MORVANE_REWRITE_GOLDEN=1 records them anew (only when the sound is meant to change).
#include "ParameterIds.h"
#include "PlatePresets.h"
#include "TestPaths.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int blocksPerCase = 24; // 0.256 s at 48 kHz: the burst, the early part and the tank's first rounds
constexpr int stride = 97;       // every 97th sample of each channel is recorded
constexpr float tolerance = 1.0e-6f;

std::vector<float> renderCase (int preset, bool pad, float warmth)
{
    ProcessorRig rig (48000.0, 512);
    rig.set (mv::ids::verbAlgo, (float) preset);
    rig.set (mv::ids::mix, 70.0f);
    rig.set (mv::ids::colorAir, 50.0f);
    rig.set (mv::ids::colorWarmth, warmth);
    rig.set (mv::ids::focusStrength, 40.0f);
    rig.prepare();
    juce::Random random (7);
    long position = 0;
    const auto out = rig.render (blocksPerCase, [&] (int b, juce::AudioBuffer<float>& block) {
        for (int i = 0; i < block.getNumSamples(); ++i, ++position)
        {
            const double t = (double) position / 48000.0;
            const float x = pad ? (float) (0.1 * (std::sin (2.0 * M_PI * 146.8 * t) + std::sin (2.0 * M_PI * 220.0 * t)
                                                  + std::sin (2.0 * M_PI * 329.6 * t)))
                                : (b < 4 ? 0.5f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f);
            block.setSample (0, i, x);
            block.setSample (1, i, pad ? x : 0.5f * (random.nextFloat() * 2.0f - 1.0f) * (b < 4 ? 1.0f : 0.0f));
        }
    });
    std::vector<float> samples;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); i += stride)
            samples.push_back (out.getSample (c, i));
    return samples;
}

std::vector<float> renderAll()
{
    std::vector<float> all;
    for (int preset = 0; preset < mv::numPlatePresets; ++preset)
        for (bool pad : { false, true })
            for (float warmth : { 0.0f, 60.0f })
            {
                const auto samples = renderCase (preset, pad, warmth);
                all.insert (all.end(), samples.begin(), samples.end());
            }
    return all;
}

const juce::File goldenFile { MORVANE_GOLDEN_DIR "/chain-renders.f32" };
} // namespace

TEST (ChainGoldenRender, EveryPresetSoundsAsRecorded)
{
    const auto rendered = renderAll();
    if (std::getenv ("MORVANE_REWRITE_GOLDEN") != nullptr)
        goldenFile.replaceWithData (rendered.data(), rendered.size() * sizeof (float));

    juce::MemoryBlock recorded;
    ASSERT_TRUE (goldenFile.loadFileAsData (recorded)) << goldenFile.getFullPathName();
    ASSERT_EQ (recorded.getSize(), rendered.size() * sizeof (float));
    const auto* expected = static_cast<const float*> (recorded.getData());
    float largest = 0.0f;
    size_t worst = 0;
    for (size_t i = 0; i < rendered.size(); ++i)
        if (const float difference = std::abs (rendered[i] - expected[i]); difference > largest || ! std::isfinite (difference))
        {
            largest = std::isfinite (difference) ? difference : INFINITY;
            worst = i;
        }
    std::printf ("chain renders: largest difference %.3g\n", (double) largest);
    EXPECT_LE (largest, tolerance) << "recorded sample " << worst << " (" << rendered.size() / (27 * 4) << " per case)";
}
