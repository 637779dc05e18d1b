#pragma once

#include "FilterDesign.h"
#include "InlineIIR.h"

#include <vector>

// High shelf at 10 kHz (Q 0.7071) whose gain glides once per block, so a change
// of the air amount spreads over floor(2 ms x rate) blocks.
template <typename SampleType>
class AirEQ
{
public:
    static constexpr float shelfFrequency = 10000.0f;
    static constexpr float shelfQ = 0.7071f;
    static constexpr float maximumShelfRatio = 0.45f;

    void prepare (double newSampleRate, int numChannels)
    {
        sampleRate = (float) newSampleRate;
        sections.assign ((size_t) std::max (1, numChannels), {});
        gainDb.reset ((int) std::floor (0.002 * newSampleRate));
        gainDb.setCurrentAndTargetValue (0.0f);
        lastGainDb = 0.0f;
        designAll (0.0f);
    }

    // air in % (0 ... 100) gives 0 ... +12 dB.
    void setAmount (float airPercent) noexcept { gainDb.setTargetValue (12.0f * juce::jlimit (0.0f, 100.0f, airPercent) / 100.0f); }

    void process (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        const float g = gainDb.getNextValue();
        const int numChannels = std::min (buffer.getNumChannels(), (int) sections.size());
        const int numSamples = buffer.getNumSamples();
        if (numChannels < 1 || numSamples < 1)
            return;
        if (g != lastGainDb)
        {
            lastGainDb = g;
            designAll (g);
        }
        // At 0 dB, once its state has emptied, the shelf is an exact identity.
        for (int channel = 0; channel < numChannels; ++channel)
            if (auto& section = sections[(size_t) channel]; ! section.isExactIdentity())
                section.process (buffer.getWritePointer (channel), numSamples);
    }

    float getCurrentGainDb() const noexcept { return lastGainDb; }

    std::array<float, 6> designFor (float decibels) const noexcept
    {
        const float gainFactor = std::max (mv::decibelsToGain (decibels), 1.0e-15f);
        // Kept below Nyquist, where the design's poles would leave the unit circle.
        const float frequency = std::min (shelfFrequency, maximumShelfRatio * sampleRate);
        return juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (sampleRate, frequency, shelfQ, gainFactor);
    }

private:
    void designAll (float decibels) noexcept
    {
        mv::writeCoefficients (*coefficients, designFor (decibels));
        for (auto& section : sections)
            section.setCoefficients (*coefficients);
    }

    float sampleRate = 44100.0f;
    float lastGainDb = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainDb;
    std::vector<mv::SecondOrderSection> sections;
    // Normalises each design as JUCE's filters do.
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients = mv::makeCoefficientStorage (2);
};
