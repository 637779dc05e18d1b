#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "UnitFloatParameter.h"

juce::AudioProcessorValueTreeState::ParameterLayout MorvaneAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : mv::parameterTable())
    {
        const juce::ParameterID id { spec.id, mv::parameterVersion };
        if (spec.isChoice())
            layout.add (std::make_unique<juce::AudioParameterChoice> (
                id, spec.name, mv::choiceNames (spec), (int) spec.defaultValue,
                juce::AudioParameterChoiceAttributes().withMeta (spec.meta).withAutomatable (spec.automatable)));
        else
            layout.add (std::make_unique<UnitFloatParameter> (
                id, spec.name, mv::rangeOf (spec), spec.defaultValue, spec.unit,
                juce::AudioParameterFloatAttributes().withMeta (spec.meta).withAutomatable (spec.automatable)));
    }
    return layout;
}
