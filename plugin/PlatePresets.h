#pragma once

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
} // namespace mv
