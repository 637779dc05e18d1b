// Counts heap allocations and frees made on the audio thread of a host while it
// runs the built bundle.
#include "HostedPlugin.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

// JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping per block
// (`const auto mapping = map[busIndex]` in juce_VST3Common.h), which allocates
// and frees one 8-byte vector: two events per block that only a patched JUCE
// avoids. Everything beyond that would be ours.
constexpr long wrapperEventsPerBlock = 2;

TEST (HostAllocation, BundleAllocatesNothingOfItsOwnUnderAutomation)
{
    auto plugin = hosted::load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    auto* size = hosted::findParameter (*plugin, "Space Size");
    auto* preDelay = hosted::findParameter (*plugin, "PreDelay");
    ASSERT_NE (size, nullptr);
    ASSERT_NE (preDelay, nullptr);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (4);
    constexpr int warmUp = 8, blocks = 400;
    long counted = 0;
    for (int b = 0; b < warmUp + blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);
        size->setValueNotifyingHost ((float) (b % 101) / 100.0f);
        preDelay->setValueNotifyingHost ((float) ((b * 37) % 251) / 250.0f);
        long events = 0;
        {
            counting::Scope scope;
            plugin->processBlock (block, midi);
            events = scope.count();
        }
        if (b >= warmUp)
            counted += events;
    }
    EXPECT_EQ (counted, wrapperEventsPerBlock * blocks);
}
