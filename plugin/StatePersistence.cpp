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
