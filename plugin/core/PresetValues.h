#pragma once

#include "ParameterIds.h"
#include "AudioThreadRequests.h"
#include "ChainSettingFields.h"
#include "PlatePresets.h"

#include <juce_core/juce_core.h>

namespace mv
{
// The parameters a preset sets, in the order it sets them, with the row value
// each takes (percentages scaled from the row's fractions).
struct PresetValue
{
    const char* id;
    float (*valueOf) (const PlatePreset&);
};

inline constexpr PresetValue presetValues[] = {
    { ids::preDelay, [] (const PlatePreset& p) { return p.preDelay; } },
    { ids::decay, [] (const PlatePreset& p) { return p.decay; } },
    { ids::roomSize, [] (const PlatePreset& p) { return p.roomSize * 100.0f; } },
    { ids::width, [] (const PlatePreset& p) { return p.width * 100.0f; } },
    { ids::diffusion, [] (const PlatePreset& p) { return p.diffusion * 100.0f; } },
    { ids::modRate, [] (const PlatePreset& p) { return p.modRate; } },
    { ids::modDepth, [] (const PlatePreset& p) { return p.modDepth * 100.0f; } },
    { ids::dampingHiMult, [] (const PlatePreset& p) { return p.dampingHiMult; } },
    { ids::dampingLoMult, [] (const PlatePreset& p) { return p.dampingLoMult; } },
    { ids::dampingLoFreq, [] (const PlatePreset& p) { return p.dampingLoFreq; } },
    { ids::dampingHiFreq, [] (const PlatePreset& p) { return p.dampingHiFreq; } },
    { ids::earlySend, [] (const PlatePreset& p) { return p.earlySend; } },
    { ids::earlyLvl, [] (const PlatePreset& p) { return p.earlyLvl; } },
    { ids::lateLvl, [] (const PlatePreset& p) { return p.lateLvl; } },
    { ids::inHiCut, [] (const PlatePreset& p) { return p.inHiCut; } },
    { ids::inLoCut, [] (const PlatePreset& p) { return p.inLoCut; } },
    { ids::eqHiCut, [] (const PlatePreset& p) { return p.eqHiCut; } },
    { ids::eqLoCut, [] (const PlatePreset& p) { return p.eqLoCut; } },
};

// What a parameter change asks of the chain beyond its value: a preset choice
// loads the preset (the caller's loadPreset), a cut-off moves its filter.
template <typename LoadPreset>
void reactToParameter (juce::StringRef id, float value, AudioThreadRequests& requests, LoadPreset&& loadPreset)
{
    if (id == juce::StringRef (ids::verbAlgo))
        loadPreset ((int) value);
    for (const auto& [cutId, cut] : cutoffParameters)
        if (id == juce::StringRef (cutId))
            requests.setCutoff (cut, value);
}

// A preset's values: each parameter through `setPlain (id, value)`, then the
// cut-offs and the preset request (after the values, so that the block which
// takes it sees all of them). An index out of range only asks the chain to
// start afresh on the panel's values.
template <typename SetPlain>
void loadPresetValues (int index, AudioThreadRequests& requests, SetPlain&& setPlain)
{
    if (index < 0 || index >= numPlatePresets)
    {
        requests.postPreset (index);
        return;
    }
    const auto& row = PlatePresets[(size_t) index];
    for (const auto& entry : presetValues)
        setPlain (entry.id, entry.valueOf (row));

    using Requests = AudioThreadRequests;
    requests.setCutoff (Requests::inputHiCut, row.inHiCut);
    requests.setCutoff (Requests::inputLoCut, row.inLoCut);
    requests.setCutoff (Requests::wetHiCut, row.eqHiCut);
    requests.setCutoff (Requests::wetLoCut, row.eqLoCut);
    requests.postPreset (index);
}
} // namespace mv
