#pragma once

#include "ValueText.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A float parameter that hosts and the editor read as "1.40 s" or "7.0 kHz" and
// that takes typed text with its units; text that is not a value changes nothing.
class UnitFloatParameter final : public juce::AudioParameterFloat
{
public:
    UnitFloatParameter (const juce::ParameterID&, const juce::String& name, juce::NormalisableRange<float>,
                        float defaultValue, mv::ValueUnit, juce::AudioParameterFloatAttributes);

    mv::ValueUnit getUnit() const noexcept { return unit; }

    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

    // The plain value typed text stands for, within the range; none for text
    // that is not a value.
    std::optional<float> plainValueForText (const juce::String& text) const;

private:
    mv::ValueUnit unit;
};
