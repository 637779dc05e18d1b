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
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Change
{
    const char* parameter = nullptr;
    float value = 0.0f;
    double at = -1.0; // seconds; never when negative
};

// A pad of two sines through the plug-in, 100 % wet, for `seconds`, with the
// Space Size given (or the preset's); the host may set one parameter on the way,
// as automation does. Gives the left output.
std::vector<float> renderPad (juce::AudioPluginInstance& plugin, double seconds, Change change = {}, float size = -1.0f)
{
    plugin.prepareToPlay (rate, blockSize);
    hosted::findParameter (plugin, "MIX")->setValueNotifyingHost (1.0f);
    if (size >= 0.0f)
        hosted::findParameter (plugin, "Space Size")->setValueNotifyingHost (size);
    hosted::pumpMessages();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    long n = 0;
    for (int block = 0; block < (int) (seconds * rate / blockSize); ++block)
    {
        if (change.parameter != nullptr && change.at >= 0.0 && block == (int) (change.at * rate / blockSize))
            hosted::findParameter (plugin, change.parameter)->setValueNotifyingHost (change.value);
        for (int i = 0; i < blockSize; ++i, ++n)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.2f * (float) (std::sin (0.0288 * (double) n) + std::sin (0.0411 * (double) n)));
        plugin.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}

// The loudest (or quietest) window's mean power in dB between two times.
double windowLevel (const std::vector<float>& signal, double from, double to, double window, bool quietest)
{
    const auto length = (size_t) (window * rate);
    double best = quietest ? 1e300 : 1e-30;
    for (size_t start = (size_t) (from * rate); start + length <= std::min (signal.size(), (size_t) (to * rate)); start += length / 2)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + length; ++i)
            sum += (double) signal[i] * signal[i];
        best = quietest ? std::min (best, sum / (double) length) : std::max (best, sum / (double) length);
    }
    return 10.0 * std::log10 (best + 1e-30);
}

// Loudest 50 ms window (dB) of the content above 4 kHz between two times.
double highBandPeak (std::vector<float> signal, double from, double to)
{
    std::array<juce::IIRFilter, 4> highPass;
    for (auto& stage : highPass)
        stage.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 4000.0));
    for (auto& x : signal)
        for (auto& stage : highPass)
            x = stage.processSingleSampleRaw (x);
    return windowLevel (signal, from, to, 0.05, false);
}

std::unique_ptr<juce::AudioPluginInstance> loadFormat (bool lv2)
{
    return lv2 ? hosted::loadLv2() : hosted::load();
}
} // namespace

// A producer moving the size control hears the room change, not a click, in either format.
TEST (HostChain, SizeStepDoesNotClickInEitherFormat)
{
    for (bool lv2 : { false, true })
    {
        SCOPED_TRACE (lv2 ? "LV2" : "VST3");
        auto steady = loadFormat (lv2), stepped = loadFormat (lv2);
        ASSERT_NE (steady, nullptr);
        ASSERT_NE (stepped, nullptr);
        const double reference = highBandPeak (renderPad (*steady, 3.5, {}, 0.3f), 2.0, 3.5);
        const double moving = highBandPeak (renderPad (*stepped, 3.5, { "Space Size", 0.9f, 2.5 }, 0.3f), 2.0, 3.5);
        std::printf ("%s: above 4 kHz %.1f dB steady, %.1f dB with the step\n", lv2 ? "LV2" : "VST3", reference, moving);
        EXPECT_LE (moving - std::max (reference, -140.0), 12.0);
    }
}

// Auditioning presets while the pad plays: no hole and no pop, in either format.
TEST (HostChain, PresetChangeLeavesNoHoleInEitherFormat)
{
    for (bool lv2 : { false, true })
    {
        SCOPED_TRACE (lv2 ? "LV2" : "VST3");
        auto before = loadFormat (lv2), after = loadFormat (lv2), changed = loadFormat (lv2);
        ASSERT_NE (before, nullptr);
        ASSERT_NE (after, nullptr);
        ASSERT_NE (changed, nullptr);
        const float darkPlateL = 8.0f / 26.0f;
        hosted::findParameter (*after, "Algorithm")->setValueNotifyingHost (darkPlateL);
        hosted::pumpMessages();
        const auto staticBefore = renderPad (*before, 3.5), staticAfter = renderPad (*after, 3.5);
        const auto heard = renderPad (*changed, 4.5, { "Algorithm", darkPlateL, 2.5 });
        const double quieter = std::min (windowLevel (staticBefore, 2.0, 3.4, 1.0, false), windowLevel (staticAfter, 2.0, 3.4, 1.0, false));
        const double dip = quieter - windowLevel (heard, 2.48, 4.5, 0.02, true);
        const double rise = highBandPeak (heard, 2.47, 4.5) - highBandPeak (staticBefore, 2.0, 2.49);
        std::printf ("%s: preset change dips %.1f dB, HF rise %+.1f dB\n", lv2 ? "LV2" : "VST3", dip, rise);
        EXPECT_LE (dip, 3.0);
        EXPECT_LE (rise, 12.0);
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
