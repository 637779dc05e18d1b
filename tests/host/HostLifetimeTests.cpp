#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

// A host scanning, inserting and removing plug-ins creates and destroys instances
// at any pace: at once, while the instance's pending notifications run, and while
// another instance processes audio. None of it may crash or hang.
namespace
{
// Processes silence-and-click blocks on a thread of its own until destroyed.
struct BusyInstance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::atomic<bool> stop { false };
    std::thread audio;

    explicit BusyInstance (std::unique_ptr<juce::AudioPluginInstance> p) : plugin (std::move (p))
    {
        plugin->prepareToPlay (48000.0, 256);
        audio = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                buffer.clear();
                buffer.setSample (0, 0, 0.5f);
                plugin->processBlock (buffer, midi);
            }
        });
    }
    ~BusyInstance()
    {
        stop = true;
        audio.join();
        plugin->releaseResources();
    }
};

void createAndDestroyRounds (const std::function<std::unique_ptr<juce::AudioPluginInstance>()>& load, int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        EXPECT_FALSE (plugin->getParameters().isEmpty());
        // At once, after the message loop ran the instance's first notifications,
        // or prepared.
        if (round % 3 == 1)
            hosted::pumpMessages (round % 7);
        if (round % 3 == 2)
            plugin->prepareToPlay (44100.0, 128);
        plugin.reset();
    }
}
} // namespace

TEST (HostLifetime, Vst3InstancesComeAndGoAtAnyPace)
{
    createAndDestroyRounds ([] { return hosted::load(); }, 12);
    BusyInstance busy (hosted::load());
    createAndDestroyRounds ([] { return hosted::load(); }, 12);
}

TEST (HostLifetime, Lv2InstancesComeAndGoAtAnyPace)
{
    createAndDestroyRounds ([] { return hosted::loadLv2(); }, 12);
    BusyInstance busy (hosted::loadLv2());
    createAndDestroyRounds ([] { return hosted::loadLv2(); }, 12);
}
