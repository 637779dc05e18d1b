/*
 * Builds the processor's parameter list from the parameter table, so the table decides which
 * parameters exist and in what order. Rows marked as choices become choice parameters and the rest
 * unit float parameters, all with the same version number.
 */
#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "UnitFloatParameter.h"

juce::AudioProcessorValueTreeState::ParameterLayout MorvaneAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& info : mv::parameterTable())
    {
        const juce::ParameterID id { info.id, mv::parameterVersion };
        // A choice's default is an item index, hence the cast to int.
        if (info.isChoice())
            layout.add (std::make_unique<juce::AudioParameterChoice> (
                id, info.name, mv::choiceNames (info), (int) info.defaultValue,
                juce::AudioParameterChoiceAttributes().withMeta (info.meta).withAutomatable (info.automatable)));
        else
            layout.add (std::make_unique<UnitFloatParameter> (
                id, info.name, mv::rangeOf (info), info.defaultValue, info.unit,
                juce::AudioParameterFloatAttributes().withMeta (info.meta).withAutomatable (info.automatable)));
    }
    return layout;
}
