#pragma once

#include "AudioFileLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Reads 64-bit float WAV, which JUCE's WAV reader refuses, as 32-bit float.
class Float64WavReader : public juce::AudioFormatReader
{
public:
    Float64WavReader (juce::InputStream* source, const AudioFileLayout& layout);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    juce::int64 dataStart;
    juce::HeapBlock<char> bytes;
    static constexpr int framesPerRead = 4096;
};
