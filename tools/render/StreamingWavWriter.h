#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// WAV for outputs that cannot seek back (a pipe, standard output, a device): the
// header is written once, first, with the RIFF and data sizes marked unknown
// (0xFFFFFFFF), as sox and ffmpeg write to pipes; readers take what follows.
class StreamingWavWriter : public juce::AudioFormatWriter
{
public:
    // 16 or 24-bit integer, or 32-bit float; the writer owns the stream.
    StreamingWavWriter (juce::OutputStream* destination, double sampleRate, int numChannels, int bitsPerSample);

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    juce::HeapBlock<char> bytes;
    int capacityFrames = 0;
};
