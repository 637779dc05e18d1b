#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

class MorvaneAudioProcessor;

namespace render
{
// Each returns an empty string on success, else the message to print.
juce::String configure (MorvaneAudioProcessor&, const RenderOptions&);
juce::String readInput (const juce::File&, juce::AudioBuffer<float>&, double& sampleRate);
juce::AudioBuffer<float> process (MorvaneAudioProcessor&, const juce::AudioBuffer<float>& input, double sampleRate,
                                  double tailSeconds, int blockSize, bool showProgress);
juce::String writeOutput (const juce::AudioBuffer<float>&, double sampleRate, const RenderOptions&);
juce::String saveState (MorvaneAudioProcessor&, const juce::File&);

// A short percussive phrase: plucks and clicks over two bars, stereo.
juce::AudioBuffer<float> demoPhrase (double sampleRate);
// Scales a render so that its peak sits at the given level (the demo: about -3 dBFS,
// as loud as what else a listener plays).
void setPeakLevel (juce::AudioBuffer<float>& audio, float decibels);
// Scales a render so that its peak sits at the given level (the demo: about -3 dBFS,
// as loud as what else a listener plays).
void setPeakLevel (juce::AudioBuffer<float>& audio, float decibels);

juce::String presetList();
juce::String parameterList (MorvaneAudioProcessor&);
} // namespace render
