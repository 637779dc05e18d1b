/*
 * Presents little-endian 64-bit float samples as a JUCE reader of 32-bit floats. The constructor
 * takes rate, channels, length and data position from an already parsed layout and allocates one
 * buffer. readSamples seeks once, then reads up to 4096 frames at a time and converts them channel
 * by channel. Calls share the buffer and the stream position, so they must not overlap.
 */
#include "Float64WavReader.h"

#include <cstring>

Float64WavReader::Float64WavReader (juce::InputStream* source, const AudioFileLayout& layout)
    : juce::AudioFormatReader (source, "WAV file"), dataStart (layout.dataStart)
{
    sampleRate = layout.sampleRate;
    numChannels = (unsigned int) layout.channels;
    lengthInSamples = layout.presentFrames;
    bitsPerSample = 32;
    usesFloatingPointData = true;
    bytes.malloc ((size_t) framesPerRead * numChannels * sizeof (double));
}

bool Float64WavReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    // Zeroes what lies past the end and lowers numSamples to what remains; with nothing left, the
    // call succeeds below.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);
    const auto frameBytes = (int) numChannels * (int) sizeof (double);
    if (numSamples <= 0 || ! input->setPosition (dataStart + startSampleInFile * frameBytes))
        return numSamples <= 0;

    for (int done = 0; done < numSamples;)
    {
        const int frames = std::min (framesPerRead, numSamples - done);
        if (input->read (bytes.get(), frames * frameBytes) != frames * frameBytes)
            return false;
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;
            // JUCE passes float destinations through int pointers.
            auto* out = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;
            // Extra destination channels repeat the last source channel.
            const int source = std::min (c, (int) numChannels - 1);
            for (int i = 0; i < frames; ++i)
            {
                const auto bits = juce::ByteOrder::littleEndianInt64 (bytes.get() + (size_t) (i * frameBytes) + (size_t) source * sizeof (double));
                double value;
                std::memcpy (&value, &bits, sizeof (value));
                out[i] = (float) value;
            }
        }
        done += frames;
    }
    return true;
}
