#include "PluginProcessor.h"

#include "StateDocument.h"

void MorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (! state.isValid())
        return;
    if (auto xml = state.createXml())
        mv::state::write (*xml, destData);
}

void MorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = mv::state::read (data, sizeInBytes);
    if (xml == nullptr)
        return;
    mv::state::prepareForRestore (*xml, [this] (const char* id) { return apvts.getRawParameterValue (id)->load(); });
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // The audio thread keeps its settings until the whole state is in, then fades
    // the reverb out and lands on the restored values at once.
    requests.beginRestore();
    const int presetsBefore = presetsLoaded.load();
    apvts.replaceState (tree);

    // A preset chosen by the restored state overwrote the values restored before it;
    // put every saved value back, keeping the preset's internal engine values.
    if (presetsLoaded.load() != presetsBefore)
        reapplySavedValues (*xml);
    requests.postRestart();
    requests.endRestore();
}

void MorvaneAudioProcessor::reapplySavedValues (const juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
    {
        auto* parameter = apvts.getParameter (child->getStringAttribute ("id"));
        if (parameter == nullptr || parameter->getParameterID() == "verbAlgo" || ! child->hasAttribute ("value"))
            continue;
        const float saved = (float) mv::state::readSavedNumber (child->getStringAttribute ("value"));
        const float normalised = parameter->convertTo0to1 (saved);
        if (parameter->getValue() != normalised)
            parameter->setValueNotifyingHost (normalised);
    }
}
