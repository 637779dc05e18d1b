#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace mv
{
// Writes a freshly designed coefficient set into an existing coefficient object.
// JUCE keeps room for eight values in every set, so this never allocates, and a
// filter that keeps its order never reallocates its state either.
template <size_t Num>
void writeCoefficients (juce::dsp::IIR::Coefficients<float>& target, const std::array<float, Num>& design) noexcept
{
    target = design;
}

// A coefficient object of the given order, ready to be written in place.
inline juce::dsp::IIR::Coefficients<float>::Ptr makeCoefficientStorage (int order)
{
    if (order == 1)
        return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f);
    return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

// The linear gain for a level in dB, exactly 0 at or below -100 dB.
inline float decibelsToGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, -100.0f);
}
} // namespace mv
