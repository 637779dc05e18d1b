#pragma once

// A processor playing a test signal through the plate, with the output kept
// whole for the listening measurements.
#include "ParameterIds.h"
#include "support/ProcessorRig.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace padrender
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

inline constexpr std::array<double, 6> padFrequencies { 110.0, 146.8, 196.0, 261.6, 329.6, 440.0 };

// Six sines between 110 and 440 Hz, about -18 dBFS RMS and -7 dBFS peak.
inline float pad (long n, double sampleRate = rate, float amplitude = 0.0727f)
{
    double sum = 0.0;
    for (double f : padFrequencies)
        sum += std::sin (2.0 * M_PI * f * (double) n / sampleRate + f);
    return amplitude * (float) sum;
}

inline float tone440 (long n)
{
    return 0.25f * (float) std::sin (2.0 * M_PI * 440.0 * (double) n / rate);
}

// A rig playing the pad (or another source), 100 % wet unless a case says
// otherwise, with the output kept whole and a steep 4 kHz high-pass copy of it.
struct PadRender
{
    explicit PadRender (int preset = 0, float (*signal) (long) = [] (long n) { return pad (n); })
        : rig (rate, blockSize), source (signal)
    {
        rig.set (mv::ids::verbAlgo, (float) preset);
        rig.set (mv::ids::mix, 100.0f);
        rig.processor->prepareToPlay (rate, blockSize);
    }

    void play (double seconds)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int b = 0; b < (int) (seconds * rate / blockSize); ++b)
            playBlock (block);
    }

    void playBlock (juce::AudioBuffer<float>& block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float x = source (position + i);
            block.setSample (0, i, x), block.setSample (1, i, x);
        }
        position += blockSize;
        rig.process (block);
        for (int c = 0; c < 2; ++c)
            output[(size_t) c].insert (output[(size_t) c].end(), block.getReadPointer (c), block.getReadPointer (c) + blockSize);
    }

    // Energy (dB) of the 4 kHz high-pass of the output in 50 ms windows, the
    // loudest window between two times.
    double loudestHighWindow (double from, double to) const { return loudestWindow (highPassed(), from, to, 0.05); }

    // RMS level (dB) of the output in 20 ms windows: the quietest and the mean.
    double quietestWindow (double from, double to) const { return -loudestWindow (output, from, to, 0.02, true); }
    double level (double from, double to) const
    {
        double sum = 0.0;
        long count = 0;
        for (const auto& channel : output)
            for (long i = (long) (from * rate); i < (long) (to * rate); ++i, ++count)
                sum += (double) channel[(size_t) i] * channel[(size_t) i];
        return 10.0 * std::log10 (sum / (double) count + 1e-30);
    }

    std::array<std::vector<float>, 2> highPassed() const
    {
        std::array<std::vector<float>, 2> out = output;
        for (auto& channel : out)
            for (int stage = 0; stage < 4; ++stage)
            {
                juce::dsp::IIR::Filter<float> filter (juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 4000.0));
                float* samples = channel.data();
                juce::dsp::AudioBlock<float> whole (&samples, 1, channel.size());
                filter.process (juce::dsp::ProcessContextReplacing<float> (whole));
            }
        return out;
    }

    static double loudestWindow (const std::array<std::vector<float>, 2>& signal, double from, double to,
                                 double window, bool quietest = false)
    {
        const long length = (long) (window * rate);
        double best = quietest ? 1e300 : 0.0;
        for (long start = (long) (from * rate); start + length <= (long) (to * rate); start += length / 2)
        {
            double sum = 0.0;
            for (const auto& channel : signal)
                for (long i = start; i < start + length; ++i)
                    sum += (double) channel[(size_t) i] * channel[(size_t) i];
            best = quietest ? std::min (best, sum / (double) (2 * length)) : std::max (best, sum / (double) (2 * length));
        }
        const double dB = 10.0 * std::log10 (best + 1e-30);
        return quietest ? -dB : dB;
    }

    ProcessorRig rig;
    float (*source) (long);
    long position = 0;
    std::array<std::vector<float>, 2> output;
};

// White noise from the sample's index, so that every render hears the same.
inline float noiseAt (long n)
{
    auto x = (std::uint32_t) n * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return 0.1f * ((float) (x & 0xffffff) / (float) 0xffffff - 0.5f);
}
} // namespace padrender
