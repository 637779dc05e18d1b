#include "ParameterIds.h"
#include "PlatePresets.h"
#include "PluginProcessor.h"
#include "PresetValues.h"

void MorvaneAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    mv::reactToParameter (parameterID, newValue, requests, [this] (int index) { loadPreset (index); });
}

void MorvaneAudioProcessor::loadPreset (int index)
{
    // The audio thread starts the preset in a clear tank and loads the engine's
    // internal values at its next block; this thread only leaves the request.
    presetsLoaded.fetch_add (1);
    const bool valid = juce::isPositiveAndBelow (index, mv::numPlatePresets);
    mv::loadPresetValues (index, requests, [this] (const char* id, float value) {
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    });

    // A host that chose the preset itself has not heard of these edits yet.
    if (valid)
        triggerAsyncUpdate();
}

int MorvaneAudioProcessor::getPresetIndex() const noexcept
{
    // The parameter's own value: it is current before any listener hears of a change.
    const auto* algorithm = apvts.getParameter (mv::ids::verbAlgo);
    return juce::jlimit (0, mv::numPlatePresets - 1, juce::roundToInt (algorithm->convertFrom0to1 (algorithm->getValue())));
}

bool MorvaneAudioProcessor::presetIsModified() const
{
    // Normalised values: a restored project may differ from the table in the last bit.
    constexpr float tolerance = 1.0e-5f;
    const auto& row = mv::PlatePresets[(size_t) getPresetIndex()];
    for (const auto& entry : mv::presetValues)
        if (auto* parameter = apvts.getParameter (entry.id))
            if (std::abs (parameter->getValue() - parameter->convertTo0to1 (entry.valueOf (row))) > tolerance)
                return true;
    return false;
}

void MorvaneAudioProcessor::reloadPreset()
{
    loadPreset (getPresetIndex());
}

void MorvaneAudioProcessor::choosePreset (int index)
{
    if (! juce::isPositiveAndBelow (index, mv::numPlatePresets))
        return;
    if (index == getPresetIndex())
    {
        if (presetIsModified())
            reloadPreset();
        return;
    }
    auto* algorithm = apvts.getParameter (mv::ids::verbAlgo);
    algorithm->beginChangeGesture();
    algorithm->setValueNotifyingHost (algorithm->convertTo0to1 ((float) index));
    algorithm->endChangeGesture();
}

std::vector<juce::String> MorvaneAudioProcessor::presetParameterIds()
{
    std::vector<juce::String> ids;
    for (const auto& entry : mv::presetValues)
        ids.emplace_back (entry.id);
    return ids;
}

void MorvaneAudioProcessor::handleAsyncUpdate()
{
    for (const auto& entry : mv::presetValues)
        if (auto* parameter = apvts.getParameter (entry.id))
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
