#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

TEST (HostChain, ReverberatesAnImpulse)
{
    auto plugin = hosted::load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    // The click comes after the 2 ms the cut filters take to glide in from 20 kHz.
    EXPECT_GT (hosted::renderClick (*plugin, 60, 512, 2, 12), 1.0e-4);
}

TEST (HostChain, PresetChoiceAndEditsSurviveAStateRoundTrip)
{
    auto plugin = hosted::load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->getParameters()[0]->setValueNotifyingHost (8.0f / 26.0f); // "Dark Plate L"
    hosted::findParameter (*plugin, "MIX")->setValueNotifyingHost (0.25f);
    hosted::pumpMessages();

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto restored = hosted::load (48000.0, 512);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    hosted::pumpMessages();

    // A restore makes the binding re-read every value, so the host sees the plug-in's own.
    const std::pair<const char*, float> expected[] = { { "Algorithm", 8.0f / 26.0f }, { "Decay", (4.0f - 0.1f) / 11.9f },
                                                       { "Space Size", 0.56f }, { "Space Width", 0.95f },
                                                       { "In Hi-Cut", (9000.0f - 1000.0f) / 19000.0f }, { "MIX", 0.25f } };
    for (auto [name, value] : expected)
        EXPECT_NEAR (hosted::findParameter (*restored, name)->getValue(), value, 1.0e-5f) << name;
    EXPECT_TRUE (hosted::findParameter (*restored, "Decay")->getCurrentValueAsText().startsWith ("4"));
}

namespace
{
// Loudest 50 ms window (dB) of the output's content above 4 kHz while a pad of
// two sines plays, 100 % wet, between two times; the size control steps from 30
// to 90 % at `stepAt` seconds (never when stepAt < 0).
double highBandPeak (juce::AudioPluginInstance& plugin, double stepAt, double from, double to)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    plugin.prepareToPlay (rate, blockSize);
    hosted::findParameter (plugin, "MIX")->setValueNotifyingHost (1.0f);
    auto* size = hosted::findParameter (plugin, "Space Size");
    size->setValueNotifyingHost (0.3f);
    hosted::pumpMessages();

    std::array<juce::IIRFilter, 4> highPass;
    for (auto& stage : highPass)
        stage.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 4000.0));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> high;
    long n = 0;
    for (int block = 0; block < (int) (to * rate / blockSize); ++block)
    {
        if (stepAt >= 0.0 && block == (int) (stepAt * rate / blockSize))
            size->setValueNotifyingHost (0.9f);
        for (int i = 0; i < blockSize; ++i, ++n)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.2f * (float) (std::sin (0.0288 * (double) n) + std::sin (0.0411 * (double) n)));
        plugin.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            float x = buffer.getSample (0, i);
            for (auto& stage : highPass)
                x = stage.processSingleSampleRaw (x);
            high.push_back (x);
        }
    }
    double loudest = 1e-30;
    for (size_t start = (size_t) (from * rate); start + 2400 <= high.size(); start += 1200)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + 2400; ++i)
            sum += (double) high[i] * high[i];
        loudest = std::max (loudest, sum / 2400.0);
    }
    return 10.0 * std::log10 (loudest);
}
} // namespace

// A producer moving the size control hears a pitch glide, not a click, in either format.
TEST (HostChain, SizeStepDoesNotClickInEitherFormat)
{
    for (bool lv2 : { false, true })
    {
        SCOPED_TRACE (lv2 ? "LV2" : "VST3");
        auto steady = lv2 ? hosted::loadLv2() : hosted::load();
        auto stepped = lv2 ? hosted::loadLv2() : hosted::load();
        ASSERT_NE (steady, nullptr);
        ASSERT_NE (stepped, nullptr);
        const double reference = highBandPeak (*steady, -1.0, 2.0, 3.5);
        const double moving = highBandPeak (*stepped, 2.5, 2.0, 3.5);
        std::printf ("%s: above 4 kHz %.1f dB steady, %.1f dB with the step\n", lv2 ? "LV2" : "VST3", reference, moving);
        EXPECT_LE (moving - std::max (reference, -140.0), 12.0);
    }
}

// When the host itself chooses a preset, its view of the values the preset sets
// follows within a turn of the message loop (and a block, for LV2's messages).
TEST (HostChain, HostSeesThePresetValuesAfterChoosingAPreset)
{
    for (bool lv2 : { false, true })
    {
        SCOPED_TRACE (lv2 ? "LV2" : "VST3");
        auto plugin = lv2 ? hosted::loadLv2() : hosted::load();
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 512);
        auto* decay = hosted::findParameter (*plugin, "Decay");
        ASSERT_NE (decay, nullptr);
        const float darkPlateL = (4.0f - 0.1f) / 11.9f;
        ASSERT_NE (decay->getValue(), darkPlateL);

        hosted::findParameter (*plugin, "Algorithm")->setValueNotifyingHost (8.0f / 26.0f);
        for (int turn = 0; turn < 20 && std::abs (decay->getValue() - darkPlateL) > 1.0e-5f; ++turn)
        {
            hosted::renderClick (*plugin, 1, 512, -1, 0);
            hosted::pumpMessages (10);
        }
        EXPECT_NEAR (decay->getValue(), darkPlateL, 1.0e-5f);
    }
}
