#pragma once

#include "PlateParams.h"
#include "PresetNames.h"

#include <array>
#include <string_view>

namespace mv
{
// One factory preset: 18 parameter values (fractions where the parameter is a
// percentage) and the plate engine's seven internal values.
struct PlatePreset
{
    std::string_view name;
    float roomSize, width, decay, diffusion, preDelay, modDepth, modRate;
    float dampingHiMult, dampingLoMult, dampingLoFreq, dampingHiFreq;
    float inHiCut, inLoCut, eqHiCut, eqLoCut;
    float earlySend, earlyLvl, lateLvl;
    float wander, inDamp, tankDamp, outDamp, dcCut, spinDiff, spinLim;
};

extern const std::array<PlatePreset, numPlatePresets> PlatePresets;

// Writes a preset's values into the plate engine's record (fractions stay
// fractions); the change counter is the caller's.
void writePresetToRecord (const PlatePreset&, PlateParams&) noexcept;
} // namespace mv
