/*
 * Fills buffers with a sine and measures or checks rendered samples, holding no state between
 * calls.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace testsignals
{
// Passing 512 as `startSample` for the second 512-sample block continues the phase without a jump.
inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
                      long startSample = 0)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * M_PI * frequency * (double) (startSample + i) / sampleRate));
}

inline double rms (const float* samples, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) samples[i] * samples[i];
    // Without the check, zero samples would give 0/0, a NaN.
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    // Also reached by an empty buffer, which therefore passes.
    return true;
}
} // namespace testsignals
