#include "HostedPlugin.h"

#include <gtest/gtest.h>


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
