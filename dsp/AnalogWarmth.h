#pragma once

#include "HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Soft tanh saturation at twice the sample rate. At or below 0.1 % it is bypassed
// exactly: no oversampling, no curve.
template <typename SampleType>
class AnalogWarmth
{
public:
    void prepare (double sampleRate, int numChannels, int maximumBlockSize)
    {
        maxBlock = std::max (1, maximumBlockSize);
        oversamplerChannels = std::max (1, numChannels);
        oversampler.prepare (oversamplerChannels, maxBlock);
        pieceChannels.assign ((size_t) oversamplerChannels, nullptr);
        // Every preparation starts where the first one did (a ramp up from 0), so a
        // host that re-activates hears what a fresh instance plays.
        drive.reset ((int) std::floor (0.002 * sampleRate));
        drive.setCurrentAndTargetValue (0.0f);
        drive.setTargetValue (1.0f);
        active = false;
    }

    // warmth in % (0 ... 100) gives a drive of 0 ... +12 dB.
    void setAmount (float warmthPercent) noexcept
    {
        const float w = juce::jlimit (0.0f, 100.0f, warmthPercent);
        drive.setTargetValue (std::pow (10.0f, (12.0f * w / 100.0f) / 20.0f));
        active = w > 0.1f;
    }

    static SampleType curve (SampleType x) noexcept { return tanhOf (0.85f * x + 0.15f * x * std::abs (x)); }

    // tanh as 1 - 2 / (e^2|y| + 1), the exponential from a polynomial, with no
    // library call and no branch, so that a loop of it runs four samples at a
    // time: within 1.2e-7 of std::tanh for every finite float, exactly odd; a NaN
    // gives +-1.
    static float tanhOf (float y) noexcept
    {
        const auto bits = bitsOf (y);
        const std::uint32_t sign = bits & 0x80000000u;
        // |y|, at most 10 (where tanh already rounds to 1), compared as integers.
        constexpr std::int32_t tenBits = 0x41200000;
        const auto magnitudeBits = (std::int32_t) (bits ^ sign);
        const float magnitude = floatOf ((std::uint32_t) (magnitudeBits < tenBits ? magnitudeBits : tenBits));

        // e^2|y| = 2^z, z = whole + fraction with the fraction within +-0.5.
        const float z = magnitude * 2.88539008f; // 2 / ln 2
        const int whole = (int) (z + 0.5f);
        const float x = (z - (float) whole) * 0.693147181f;
        // e^x, Taylor to the seventh power (the remainder is below 6e-9 for |x| <= ln 2 / 2).
        float p = 1.0f / 5040.0f;
        p = p * x + 1.0f / 720.0f;
        p = p * x + 1.0f / 120.0f;
        p = p * x + 1.0f / 24.0f;
        p = p * x + 1.0f / 6.0f;
        p = p * x + 0.5f;
        p = p * x + 1.0f;
        p = p * x + 1.0f;
        const float e = floatOf (bitsOf (p) + ((std::uint32_t) whole << 23)); // times 2^whole

        return floatOf (bitsOf (1.0f - 2.0f / (e + 1.0f)) | sign);
    }

    void process (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        if (! active || pieceChannels.empty())
            return;
        const int numChannels = std::min (buffer.getNumChannels(), oversamplerChannels);
        const int numSamples = buffer.getNumSamples();
        // Blocks longer than prepared are worked through in pieces the oversampler can hold.
        for (int offset = 0; offset < numSamples; offset += maxBlock)
        {
            const int n = std::min (maxBlock, numSamples - offset);
            for (int c = 0; c < numChannels; ++c)
                pieceChannels[(size_t) c] = buffer.getWritePointer (c) + offset;
            oversampler.processUp (pieceChannels.data(), numChannels, n);
            for (int c = 0; c < numChannels; ++c)
            {
                auto* samples = oversampler.getUpSampled (c);
                const int upSamples = 2 * n;
                if (drive.isSmoothing())
                {
                    for (int i = 0; i < upSamples; ++i)
                        samples[i] = curve (samples[i] * drive.getNextValue());
                }
                else
                {
                    const SampleType d = drive.getTargetValue();
                    for (int i = 0; i < upSamples; ++i)
                        samples[i] = curve (samples[i] * d);
                }
            }
            oversampler.processDown (pieceChannels.data(), numChannels, n);
        }
    }

    bool isActive() const noexcept { return active; }
    float getDriveTarget() const noexcept { return drive.getTargetValue(); }

private:
    static std::uint32_t bitsOf (float v) noexcept
    {
        std::uint32_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }

    static float floatOf (std::uint32_t b) noexcept
    {
        float v;
        std::memcpy (&v, &b, sizeof v);
        return v;
    }

    mv::HalfBandOversampler oversampler;
    std::vector<float*> pieceChannels;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drive;
    bool active = false;
    int maxBlock = 1;
    int oversamplerChannels = 0;
};
