/*
 * Writes a WAV strictly front to back, so it can go to a pipe: the constructor sends a 44-byte
 * header with both sizes set to 0xffffffff, and each write() appends interleaved little-endian
 * frames without going back to correct them. A depth of 32 bits means float.
 */
#include "StreamingWavWriter.h"

StreamingWavWriter::StreamingWavWriter (juce::OutputStream* destination, double rate, int channels, int bits)
    : juce::AudioFormatWriter (destination, "WAV file", rate, (unsigned int) channels, (unsigned int) bits)
{
    usesFloatingPointData = bits == 32;
    const int frameBytes = channels * bits / 8;
    constexpr juce::uint32 unknownSize = 0xffffffffu;
    output->write ("RIFF", 4);
    output->writeInt ((int) unknownSize);
    output->write ("WAVEfmt ", 8);
    output->writeInt (16);
    output->writeShort ((short) (usesFloatingPointData ? 3 : 1));
    output->writeShort ((short) channels);
    output->writeInt ((int) rate);
    output->writeInt ((int) rate * frameBytes);
    output->writeShort ((short) frameBytes);
    output->writeShort ((short) bits);
    output->write ("data", 4);
    output->writeInt ((int) unknownSize);
}

bool StreamingWavWriter::write (const int** samples, int numSamples)
{
    const int channels = (int) numChannels;
    const int sampleBytes = (int) bitsPerSample / 8;
    // The buffer only grows and is reused between calls. malloc drops the old contents, which is
    // fine as each call fills what it sends.
    if (numSamples > capacityFrames)
    {
        bytes.malloc ((size_t) (numSamples * channels * sampleBytes));
        capacityFrames = numSamples;
    }
    auto* out = bytes.get();
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < channels; ++c)
        {
            // Writers get full-scale 32-bit integers (or floats' bits when float).
            const int value = samples[c] != nullptr ? samples[c][i] : 0;
            // The top bytes of the 32-bit sample (all four of a float's bits), low first.
            const auto word = (juce::uint32) value;
            // At 24 bits the shifts are 8, 16 and 24: 0x12345678 goes out as 56 34 12, dropping
            // the lowest byte.
            for (int b = 0; b < sampleBytes; ++b)
                out[b] = (char) (word >> (8 * (4 - sampleBytes + b)));
            out += sampleBytes;
        }
    return output->write (bytes.get(), (size_t) (numSamples * channels * sampleBytes));
}
