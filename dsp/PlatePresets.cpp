/*
 * Builds the factory preset table from two smaller tables and copies a chosen row into the
 * engine's record. Three neighbouring presets share one character row, while each preset has a
 * size row of its own; makePreset joins the two with the shared constants, and makeTable does so
 * for each index. The rows are bare numbers matched by position, so the field order of Character,
 * Size and PlatePreset ties the tables together. writePresetToRecord copies by name instead, as
 * the record orders its fields differently.
 */
#include "PlatePresets.h"

#include <utility>

namespace
{
// What a plate character sets in all three of its sizes.
struct Character
{
    float width, dampingHiMult, dampingLoMult, dampingLoFreq;
    // These four end in the PlatePreset row: the engine's record has no fields for them, so
    // writePresetToRecord passes them over.
    float inHiCut, inLoCut, eqHiCut, eqLoCut;
    float inDamp, tankDamp, outDamp, dcCut, spinDiff, spinLim;
};

// What changes from size to size.
struct Size
{
    // Decay is in seconds, pre-delay in milliseconds. Depth stands before rate here, as in
    // PlatePreset but not in PlateParams.
    float roomSize, decay, diffusion, preDelay, modDepth, modRate;
};

constexpr Character characters[] = {
    { 1.0f, 0.55f, 0.7f, 120.0f, 18000.0f, 20.0f, 15000.0f, 20.0f, 0.9f, 0.9f, 0.9f, 5.0f, 0.1f, 2.5f },       // Classic
    { 1.0f, 0.85f, 0.75f, 120.0f, 20000.0f, 20.0f, 18000.0f, 20.0f, 0.95f, 0.95f, 0.95f, 5.0f, 0.1f, 2.5f },   // Bright
    { 0.95f, 0.3f, 0.65f, 120.0f, 9000.0f, 60.0f, 7000.0f, 60.0f, 0.6f, 0.7f, 0.4f, 20.0f, 0.1f, 2.5f },       // Dark
    { 0.9f, 0.45f, 0.55f, 120.0f, 14000.0f, 40.0f, 12000.0f, 40.0f, 0.85f, 0.8f, 0.65f, 10.0f, 0.1f, 2.5f },   // Vintage
    { 1.0f, 0.7f, 0.75f, 100.0f, 19000.0f, 20.0f, 16000.0f, 20.0f, 0.95f, 0.9f, 0.8f, 5.0f, 0.1f, 2.5f },      // Modern
    { 1.0f, 0.6f, 0.8f, 80.0f, 16000.0f, 60.0f, 14000.0f, 60.0f, 0.8f, 0.8f, 0.75f, 5.0f, 0.3f, 3.0f },        // Drum
    { 0.95f, 0.5f, 0.6f, 90.0f, 14000.0f, 20.0f, 12000.0f, 20.0f, 0.8f, 0.85f, 0.6f, 10.0f, 0.1f, 2.5f },      // Vocal
    { 1.0f, 0.55f, 0.65f, 100.0f, 16000.0f, 40.0f, 15000.0f, 40.0f, 0.85f, 0.85f, 0.7f, 15.0f, 0.2f, 2.5f },   // Guitar
    { 0.8f, 0.25f, 0.4f, 120.0f, 8000.0f, 120.0f, 6500.0f, 120.0f, 0.3f, 0.6f, 0.3f, 40.0f, 0.1f, 2.5f },      // Lo-Fi
};

// In preset order: each character's S, M and L.
constexpr Size sizes[] = {
    { 0.3f, 1.4f, 0.88f, 10.0f, 0.3f, 0.15f },  { 0.45f, 2.4f, 0.9f, 20.0f, 0.35f, 0.18f },  { 0.6f, 3.4f, 0.92f, 30.0f, 0.4f, 0.2f },
    { 0.3f, 1.5f, 0.95f, 10.0f, 0.35f, 0.18f }, { 0.45f, 2.6f, 0.96f, 20.0f, 0.38f, 0.2f },  { 0.6f, 3.8f, 0.97f, 30.0f, 0.4f, 0.22f },
    { 0.28f, 1.6f, 0.85f, 12.0f, 0.3f, 0.15f }, { 0.42f, 2.8f, 0.86f, 22.0f, 0.33f, 0.18f }, { 0.56f, 4.0f, 0.87f, 32.0f, 0.35f, 0.2f },
    { 0.32f, 1.7f, 0.82f, 15.0f, 0.32f, 0.17f }, { 0.46f, 3.0f, 0.83f, 25.0f, 0.35f, 0.2f }, { 0.6f, 4.2f, 0.84f, 35.0f, 0.38f, 0.22f },
    { 0.28f, 1.3f, 0.92f, 8.0f, 0.28f, 0.16f },  { 0.44f, 2.3f, 0.93f, 18.0f, 0.3f, 0.18f },  { 0.58f, 3.3f, 0.94f, 28.0f, 0.32f, 0.2f },
    { 0.25f, 1.1f, 0.87f, 6.0f, 0.5f, 0.2f },    { 0.38f, 1.9f, 0.88f, 12.0f, 0.55f, 0.22f }, { 0.52f, 2.7f, 0.89f, 18.0f, 0.6f, 0.24f },
    { 0.28f, 1.4f, 0.9f, 14.0f, 0.3f, 0.16f },   { 0.42f, 2.4f, 0.91f, 24.0f, 0.33f, 0.18f }, { 0.56f, 3.6f, 0.92f, 34.0f, 0.35f, 0.2f },
    { 0.26f, 1.2f, 0.88f, 10.0f, 0.3f, 0.17f },  { 0.4f, 2.0f, 0.89f, 18.0f, 0.33f, 0.19f },  { 0.54f, 2.8f, 0.9f, 26.0f, 0.35f, 0.21f },
    { 0.22f, 1.0f, 0.7f, 12.0f, 0.2f, 0.12f },   { 0.34f, 1.6f, 0.72f, 22.0f, 0.25f, 0.14f }, { 0.46f, 2.2f, 0.74f, 32.0f, 0.3f, 0.16f },
};

// Shared by every preset.
constexpr float dampingHiFreq = 3000.0f;
constexpr float earlyAndLateLevel = 1.0f;
constexpr float wander = 0.05f;

constexpr mv::PlatePreset makePreset (int index)
{
    // Integer division gives three neighbours one character: index 7 takes characters[2] and
    // sizes[7], so width 0.95 with room size 0.42 and a decay of 2.8 s. A new character needs one
    // row there and three in sizes, at the matching place.
    const auto& c = characters[index / 3];
    const auto& s = sizes[index];
    // Must follow PlatePreset's declaration order; everything after the name is a float, so two
    // swapped entries would still compile. The level constant fills earlySend, earlyLvl and
    // lateLvl.
    return { mv::platePresetNames[(size_t) index],
             s.roomSize, c.width, s.decay, s.diffusion, s.preDelay, s.modDepth, s.modRate,
             c.dampingHiMult, c.dampingLoMult, c.dampingLoFreq, dampingHiFreq,
             c.inHiCut, c.inLoCut, c.eqHiCut, c.eqLoCut,
             earlyAndLateLevel, earlyAndLateLevel, earlyAndLateLevel,
             wander, c.inDamp, c.tankDamp, c.outDamp, c.dcCut, c.spinDiff, c.spinLim };
}

template <size_t... Index>
constexpr std::array<mv::PlatePreset, sizeof...(Index)> makeTable (std::index_sequence<Index...>)
{
    return { makePreset ((int) Index)... };
}
} // namespace

const std::array<mv::PlatePreset, mv::numPlatePresets> mv::PlatePresets = makeTable (std::make_index_sequence<mv::numPlatePresets>());

// Sets all 21 values, so nothing of the previous preset stays behind; a value added to the record
// needs its line here too.
void mv::writePresetToRecord (const PlatePreset& row, PlateParams& p) noexcept
{
    p.roomSize = row.roomSize;
    p.width = row.width;
    p.decay = row.decay;
    p.diffusion = row.diffusion;
    p.preDelay = row.preDelay;
    p.modRate = row.modRate;
    p.modDepth = row.modDepth;
    p.earlySend = row.earlySend;
    p.earlyLvl = row.earlyLvl;
    p.lateLvl = row.lateLvl;
    p.dampingHiMult = row.dampingHiMult;
    p.dampingLoMult = row.dampingLoMult;
    p.dampingHiFreq = row.dampingHiFreq;
    p.dampingLoFreq = row.dampingLoFreq;
    p.inDamp = row.inDamp;
    p.tankDamp = row.tankDamp;
    p.outDamp = row.outDamp;
    p.dcCut = row.dcCut;
    p.spinDiff = row.spinDiff;
    p.spinLim = row.spinLim;
    p.wander = row.wander;
}
