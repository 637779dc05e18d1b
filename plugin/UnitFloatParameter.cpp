/*
 * Converts between a parameter's normalised value and text carrying its unit, both ways through
 * mv::valueText with the unit fixed at construction.
 */
#include "UnitFloatParameter.h"

UnitFloatParameter::UnitFloatParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                        juce::NormalisableRange<float> valueRange, float defaultValue,
                                        mv::ValueUnit valueUnit, juce::AudioParameterFloatAttributes attributes)
    : juce::AudioParameterFloat (parameterID, parameterName, valueRange, defaultValue, attributes), unit (valueUnit)
{
}

juce::String UnitFloatParameter::getText (float normalisedValue, int maximumLength) const
{
    const auto text = mv::valueText::format (convertFrom0to1 (normalisedValue), unit);
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float UnitFloatParameter::getValueForText (const juce::String& text) const
{
    if (const auto plain = plainValueForText (text))
        return convertTo0to1 (*plain);
    // Text that does not parse returns the current value, so a host that applies the result leaves
    // the parameter where it is.
    return convertTo0to1 (get());
}

std::optional<float> UnitFloatParameter::plainValueForText (const juce::String& text) const
{
    // Out-of-range entries are clamped, not refused: 20 in a range of 0.1 to 12 becomes 12.
    if (const auto plain = mv::valueText::parse (text, unit))
        return range.getRange().clipValue (*plain);
    return std::nullopt;
}
