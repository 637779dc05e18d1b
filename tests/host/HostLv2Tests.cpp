#include "HostedPlugin.h"

#include <gtest/gtest.h>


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
    EXPECT_GT (hosted::renderClick (*plugin, 200, 256, 5, 45), 1.0e-4);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto restored = hosted::loadLv2 (44100.0, 256);
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (44100.0, 256);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    hosted::renderClick (*restored, 4, 256, -1, 0);
    hosted::pumpMessages();

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_EQ (again, state);
}

// Hosts list the bundle's presets by their labels: none may be empty.
TEST (HostLv2, EveryPresetInTheBundleHasALabel)
{
    const auto manifest = hosted::lv2BundleFolder().getChildFile ("manifest.ttl").loadFileAsString();
    ASSERT_TRUE (manifest.contains ("pset:Preset"));
    EXPECT_TRUE (manifest.contains ("rdfs:label \"Default\""));
    EXPECT_FALSE (manifest.contains ("rdfs:label \"\""));
}
