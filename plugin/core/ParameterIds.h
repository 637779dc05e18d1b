/*
 * Gives each parameter's string ID one compile-time constant, usable in constexpr tables such as
 * chainSettingFields. The text itself is the key in saved states and in lookups: if it changes, a
 * state saved under the old text no longer matches, and the parameter returns to its default on
 * restore.
 */
#pragma once

// String IDs of the 34 parameters, in host order. Everything outside the layout
// names a parameter through these constants.
namespace mv::ids
{
// MorvaneAudioProcessor::reapplySavedValues compares against this text as a literal, so the two
// must change together.
inline constexpr const char* verbAlgo = "verbAlgo";
inline constexpr const char* focusStrength = "focusStrength";
inline constexpr const char* focusRecovery = "focusRecovery";
inline constexpr const char* preDelay = "preDelay";
inline constexpr const char* decay = "decay";
inline constexpr const char* diffusion = "diffusion";
inline constexpr const char* colorAir = "colorAir";
inline constexpr const char* colorWarmth = "colorWarmth";
inline constexpr const char* roomSize = "roomSize";
inline constexpr const char* width = "width";
inline constexpr const char* dampingHiFreq = "dampingHiFreq";
inline constexpr const char* dampingHiMult = "dampingHiMult";
inline constexpr const char* dampingLoFreq = "dampingLoFreq";
inline constexpr const char* dampingLoMult = "dampingLoMult";
inline constexpr const char* modRate = "modRate";
inline constexpr const char* modDepth = "modDepth";
// Both wet cut-offs, like inHiCut and inLoCut below, are listed in cutoffParameters and have no
// ChainSettings field.
inline constexpr const char* eqHiCut = "eqHiCut";
inline constexpr const char* eqLoCut = "eqLoCut";
inline constexpr const char* earlySend = "earlySend";
inline constexpr const char* earlyLvl = "earlyLvl";
inline constexpr const char* lateLvl = "lateLvl";
inline constexpr const char* inHiCut = "inHiCut";
inline constexpr const char* inLoCut = "inLoCut";
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* mix = "mix";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* pageNum = "pageNum";
// From here to the end, the IDs belong to the table's internal rows, which are not automatable.
inline constexpr const char* inDamp = "inDamp";
inline constexpr const char* tankDamp = "tankDamp";
inline constexpr const char* outDamp = "outDamp";
inline constexpr const char* dcCut = "dcCut";
inline constexpr const char* spinDiff = "spinDiff";
inline constexpr const char* spinLim = "spinLim";
inline constexpr const char* wander = "wander";
} // namespace mv::ids
