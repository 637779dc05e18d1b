#include "PluginProcessor.h"

namespace
{
// A value that reads as NaN or infinity is stored as 0, the reading of any other
// text that is not a number, so that no parameter ever holds a non-finite value.
void replaceNonFiniteValues (juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
        if (child->hasAttribute ("value") && ! std::isfinite (child->getDoubleAttribute ("value")))
            child->setAttribute ("value", 0.0);
}

// A document that lacks some parameters leaves them as they are: append a child
// holding the current value for each, where the framework would reset it.
void appendMissingParameters (juce::XmlElement& state, juce::AudioProcessorValueTreeState& parameters,
                              const juce::Array<juce::AudioProcessorParameter*>& all)
{
    juce::StringArray named;
    for (auto* child : state.getChildIterator())
        named.add (child->getStringAttribute ("id"));
    for (auto* parameter : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || named.contains (ranged->getParameterID()))
            continue;
        auto* child = state.createNewChildElement ("PARAM");
        child->setAttribute ("id", ranged->getParameterID());
        child->setAttribute ("value", (double) parameters.getRawParameterValue (ranged->getParameterID())->load());
    }
}
} // namespace

void MorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (! state.isValid())
        return;
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;
    replaceNonFiniteValues (*xml);
    appendMissingParameters (*xml, apvts, getParameters());
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    const int presetsBefore = presetsLoaded.load();
    apvts.replaceState (tree);

    // A preset chosen by the restored state overwrote the values restored before it;
    // put every saved value back, keeping the preset's internal engine values.
    if (presetsLoaded.load() != presetsBefore)
        reapplySavedValues (*xml);
}

void MorvaneAudioProcessor::reapplySavedValues (const juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
    {
        auto* parameter = apvts.getParameter (child->getStringAttribute ("id"));
        if (parameter == nullptr || parameter->getParameterID() == "verbAlgo" || ! child->hasAttribute ("value"))
            continue;
        const float saved = (float) child->getDoubleAttribute ("value");
        const float normalised = parameter->convertTo0to1 (saved);
        if (parameter->getValue() != normalised)
            parameter->setValueNotifyingHost (normalised);
    }
}
