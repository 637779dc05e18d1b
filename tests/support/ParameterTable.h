#pragma once

#include <array>

// What a host must see of each of the 34 parameters, in host order. Kept apart
// from the plug-in's own table so that a slip in either shows up as a failure.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float start, end, defaultValue;
    const char* label; // the unit is in the value's text, never in a label as well
    int choices; // 0 for a float parameter
    bool meta;
};

inline constexpr std::array<ExpectedParameter, 34> expectedParameters { {
    { "verbAlgo", "Algorithm", 0, 26, 0, "", 27, true },
    { "focusStrength", "Focus Strength", 0, 100, 0, "", 0, false },
    { "focusRecovery", "Focus Recovery", 10, 1200, 150, "", 0, false },
    { "preDelay", "PreDelay", 0, 250, 0, "", 0, false },
    { "decay", "Decay", 0.1f, 12, 1.5f, "", 0, false },
    { "diffusion", "Diffuse", 0, 100, 60, "", 0, false },
    { "colorAir", "Air", 0, 100, 0, "", 0, false },
    { "colorWarmth", "Warmth", 0, 100, 0, "", 0, false },
    { "roomSize", "Space Size", 0, 100, 50, "", 0, false },
    { "width", "Space Width", 0, 100, 100, "", 0, false },
    { "dampingHiFreq", "Hi Damp Freq", 1000, 20000, 6000, "", 0, false },
    { "dampingHiMult", "Hi Damp Mult", 0, 1, 0.5f, "", 0, false },
    { "dampingLoFreq", "Lo Damp Freq", 20, 1000, 200, "", 0, false },
    { "dampingLoMult", "Lo Damp Mult", 0, 1, 0.3f, "", 0, false },
    { "modRate", "Mod Rate", 0.02f, 5, 0.2f, "", 0, false },
    { "modDepth", "Mod Depth", 0, 100, 40, "", 0, false },
    { "eqHiCut", "EQ Hi-Cut", 1000, 20000, 12000, "", 0, false },
    { "eqLoCut", "EQ Lo-Cut", 20, 1000, 100, "", 0, false },
    { "earlySend", "ER Send", 0, 1, 0.7f, "", 0, false },
    { "earlyLvl", "ER Lvl", 0, 1, 0.7f, "", 0, false },
    { "lateLvl", "Late Lvl", 0, 1, 0.9f, "", 0, false },
    { "inHiCut", "In Hi-Cut", 1000, 20000, 20000, "", 0, false },
    { "inLoCut", "In Lo-Cut", 20, 1000, 20, "", 0, false },
    { "inputGain", "IN", -24, 24, 0, "", 0, false },
    { "mix", "MIX", 0, 100, 100, "", 0, false },
    { "outputGain", "OUT", -24, 24, 0, "", 0, false },
    { "pageNum", "Page", 0, 1, 0, "", 2, true },
    { "inDamp", "_i_0001", 0, 1, 1, "", 0, true },
    { "tankDamp", "_i_0002", 0, 1, 1, "", 0, true },
    { "outDamp", "_i_0003", 0, 1, 1, "", 0, true },
    { "dcCut", "_i_0004", 5, 200, 5, "", 0, true },
    { "spinDiff", "_i_0005", 0, 0.5f, 0.1f, "", 0, true },
    { "spinLim", "_i_0006", 0, 10, 2.5f, "", 0, true },
    { "wander", "_i_0007", 0, 1, 0, "", 0, true },
} };
