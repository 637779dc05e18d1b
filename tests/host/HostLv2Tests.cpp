#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
// Runs `blocks` blocks (a click in block `clickBlock`) and returns the energy
// from `tailFrom` on; every sample must be finite.
double run (juce::AudioPluginInstance& plugin, int blocks, int clickBlock, int tailFrom)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    double tail = 0.0;
    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        if (block == clickBlock)
            buffer.setSample (0, 0, 1.0f);
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
            {
                EXPECT_TRUE (std::isfinite (buffer.getSample (c, i)));
                if (block >= tailFrom)
                    tail += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
            }
    }
    return tail;
}
} // namespace

TEST (HostLv2, ParametersStateAndReverb)
{
    auto plugin = hosted::loadLv2 (44100.0, 256);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Morvane");
    // LV2 lists the 34 parameters (by symbol) and the binding's bypass.
    EXPECT_EQ (plugin->getParameters().size(), 35);
    for (auto* name : { "Algorithm", "Space Width", "Decay", "MIX", "_i_0007" })
        EXPECT_NE (hosted::findParameter (*plugin, name), nullptr) << name;

    plugin->prepareToPlay (44100.0, 256);
    hosted::findParameter (*plugin, "MIX")->setValueNotifyingHost (0.3f);
    // Parameters reach an LV2 plug-in with its next run; the cuts glide in from 20 kHz
    // for 2 ms after preparation, so the click comes a few blocks later.
    EXPECT_GT (run (*plugin, 200, 5, 45), 1.0e-4);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto restored = hosted::loadLv2 (44100.0, 256);
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (44100.0, 256);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    run (*restored, 4, -1, 0);
    hosted::pumpMessages();

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_EQ (again, state);
}
