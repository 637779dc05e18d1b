#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace hosted
{
juce::String bundlePath()
{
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

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace hosted
