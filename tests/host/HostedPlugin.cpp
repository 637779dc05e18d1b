/*
 * Finds the built VST3 and LV2 bundles, creates instances through JUCE's hosting classes and plays
 * a click through an instance to measure what rings on. For VST3 the path goes from bundlePath()
 * through describe() to load(); for LV2 a folder scan picks the plug-in by name. Both loaders
 * report a failure to gtest and return null, so a caller still has to check the pointer. They run
 * the message loop before handing an instance over, so that messages posted during creation are
 * delivered first.
 */
#include "HostedPlugin.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

namespace hosted
{
juce::String bundlePath()
{
    // A variable that is set but empty counts as unset and falls back to the built bundle.
    if (auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("MORVANE_VST3", {}); fromEnvironment.isNotEmpty())
        return fromEnvironment;
    return MORVANE_VST3_BUNDLE;
}

juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath());
    if (found.isEmpty())
        return {};
    // Copied out, because the array deletes its descriptions on return.
    return *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "could not load " << bundlePath() << ": " << error;
    pumpMessages();
    return instance;
}

juce::File lv2BundleFolder()
{
    if (auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("MORVANE_LV2", {}); fromEnvironment.isNotEmpty())
        return juce::File (fromEnvironment);
    return juce::File (MORVANE_LV2_BUNDLE);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2 (double sampleRate, int blockSize)
{
    // JUCE's LV2 hosting ignores LV2_PATH: hand it the folder that holds the bundle.
    juce::LV2PluginFormat format;
    const auto uris = format.searchPathsForPlugins (juce::FileSearchPath (lv2BundleFolder().getParentDirectory().getFullPathName()), true);
    for (const auto& uri : uris)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, uri);
        for (auto* description : found)
        {
            if (description->name != "Morvane")
                continue;
            juce::String error;
            auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
            if (instance == nullptr)
                ADD_FAILURE() << "could not load the LV2 bundle: " << error;
            pumpMessages();
            // Returns after the first match even when creation failed, so a failed load isn't also
            // reported as a missing plug-in.
            return instance;
        }
    }
    ADD_FAILURE() << "no Morvane LV2 plug-in under " << lv2BundleFolder().getFullPathName();
    return nullptr;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // The pointer returned stays owned by the instance. Names are cut to 100 characters before the
    // comparison.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

// Doesn't call prepareToPlay, so the caller prepares the instance for blockSize first. With
// clickBlock 2 and tailFrom 3 the sum leaves out the block holding the click itself.
double renderClick (juce::AudioPluginInstance& plugin, int blocks, int blockSize, int clickBlock, int tailFrom)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double tail = 0.0;
    for (int block = 0; block < blocks; ++block)
    {
        // processBlock works in place: without this, each block would feed the previous output
        // back in.
        buffer.clear();
        if (block == clickBlock)
            buffer.setSample (0, 0, 1.0f);
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                EXPECT_TRUE (std::isfinite (buffer.getSample (c, i)));
                if (block >= tailFrom)
                    tail += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
            }
    }
    return tail;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace hosted
