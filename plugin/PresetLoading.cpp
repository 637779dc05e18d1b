#include "ParameterIds.h"
#include "PlatePresets.h"
#include "PluginProcessor.h"

namespace
{
// The parameters a preset sets, in the order it sets them, with the row value
// each takes (percentages scaled from the row's fractions).
struct PresetParameter
{
    const char* id;
    float (*valueOf) (const mv::PlatePreset&);
};

const PresetParameter presetParameters[] = {
    { mv::ids::preDelay, [] (const mv::PlatePreset& p) { return p.preDelay; } },
    { mv::ids::decay, [] (const mv::PlatePreset& p) { return p.decay; } },
    { mv::ids::roomSize, [] (const mv::PlatePreset& p) { return p.roomSize * 100.0f; } },
    { mv::ids::width, [] (const mv::PlatePreset& p) { return p.width * 100.0f; } },
    { mv::ids::diffusion, [] (const mv::PlatePreset& p) { return p.diffusion * 100.0f; } },
    { mv::ids::modRate, [] (const mv::PlatePreset& p) { return p.modRate; } },
    { mv::ids::modDepth, [] (const mv::PlatePreset& p) { return p.modDepth * 100.0f; } },
    { mv::ids::dampingHiMult, [] (const mv::PlatePreset& p) { return p.dampingHiMult; } },
    { mv::ids::dampingLoMult, [] (const mv::PlatePreset& p) { return p.dampingLoMult; } },
    { mv::ids::dampingLoFreq, [] (const mv::PlatePreset& p) { return p.dampingLoFreq; } },
    { mv::ids::dampingHiFreq, [] (const mv::PlatePreset& p) { return p.dampingHiFreq; } },
    { mv::ids::earlySend, [] (const mv::PlatePreset& p) { return p.earlySend; } },
    { mv::ids::earlyLvl, [] (const mv::PlatePreset& p) { return p.earlyLvl; } },
    { mv::ids::lateLvl, [] (const mv::PlatePreset& p) { return p.lateLvl; } },
    { mv::ids::inHiCut, [] (const mv::PlatePreset& p) { return p.inHiCut; } },
    { mv::ids::inLoCut, [] (const mv::PlatePreset& p) { return p.inLoCut; } },
    { mv::ids::eqHiCut, [] (const mv::PlatePreset& p) { return p.eqHiCut; } },
    { mv::ids::eqLoCut, [] (const mv::PlatePreset& p) { return p.eqLoCut; } },
};
} // namespace

void MorvaneAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    using Requests = mv::AudioThreadRequests;
    if (parameterID == mv::ids::verbAlgo)
        loadPreset ((int) newValue);
    else if (parameterID == mv::ids::inHiCut)
        requests.setCutoff (Requests::inputHiCut, newValue);
    else if (parameterID == mv::ids::inLoCut)
        requests.setCutoff (Requests::inputLoCut, newValue);
    else if (parameterID == mv::ids::eqHiCut)
        requests.setCutoff (Requests::wetHiCut, newValue);
    else if (parameterID == mv::ids::eqLoCut)
        requests.setCutoff (Requests::wetLoCut, newValue);
}

void MorvaneAudioProcessor::loadPreset (int index)
{
    // The audio thread starts the preset in a clear tank and loads the engine's
    // internal values at its next block; this thread only leaves the request, after
    // the parameters, so that the block which takes it sees all of them.
    presetsLoaded.fetch_add (1);
    if (index < 0 || index >= mv::numPlatePresets)
    {
        requests.postPreset (index);
        return;
    }

    const auto& row = mv::PlatePresets[(size_t) index];
    for (const auto& entry : presetParameters)
    {
        if (auto* parameter = apvts.getParameter (entry.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (entry.valueOf (row)));
    }

    using Requests = mv::AudioThreadRequests;
    requests.setCutoff (Requests::inputHiCut, row.inHiCut);
    requests.setCutoff (Requests::inputLoCut, row.inLoCut);
    requests.setCutoff (Requests::wetHiCut, row.eqHiCut);
    requests.setCutoff (Requests::wetLoCut, row.eqLoCut);
    requests.postPreset (index);

    // A host that chose the preset itself has not heard of these edits yet.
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
    for (const auto& entry : presetParameters)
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
    for (const auto& entry : presetParameters)
        ids.emplace_back (entry.id);
    return ids;
}

void MorvaneAudioProcessor::handleAsyncUpdate()
{
    for (const auto& entry : presetParameters)
        if (auto* parameter = apvts.getParameter (entry.id))
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
