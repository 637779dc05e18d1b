#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the built VST3 bundle the way a host does. MORVANE_VST3 in the
// environment overrides the bundle path (for checking an installed copy).
namespace hosted
{
juce::String bundlePath();
// The LV2 bundle's folder and a loaded instance of it (through JUCE's LV2 hosting).
juce::File lv2BundleFolder();
std::unique_ptr<juce::AudioPluginInstance> loadLv2 (double sampleRate = 48000.0, int blockSize = 512);
juce::PluginDescription describe();
std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512);
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance&, const juce::String& name);
void pumpMessages (int milliseconds = 50);
// Runs `blocks` stereo blocks with a unit click in block `clickBlock` and returns the
// energy from block `tailFrom` on; fails the test on any non-finite sample.
double renderClick (juce::AudioPluginInstance&, int blocks, int blockSize, int clickBlock, int tailFrom);
} // namespace hosted
