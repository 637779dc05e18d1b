/*
 * Holds the plate preset names as a compile-time table and offers them as a JUCE string list. The
 * forward declaration of StringArray keeps the JUCE headers out of this one.
 */
#pragma once

#include <array>
#include <string_view>

namespace juce { class StringArray; }

namespace mv
{
// Must match the table below: extra names fail to compile, while missing ones become empty names.
inline constexpr int numPlatePresets = 27;

// Names of the factory presets, in the order of the Algorithm choice list.
inline constexpr std::array<std::string_view, numPlatePresets> platePresetNames {
    "Classic Plate S", "Classic Plate M", "Classic Plate L",
    "Bright Plate S",  "Bright Plate M",  "Bright Plate L",
    "Dark Plate S",    "Dark Plate M",    "Dark Plate L",
    "Vintage Plate S", "Vintage Plate M", "Vintage Plate L",
    "Modern Plate S",  "Modern Plate M",  "Modern Plate L",
    "Drum Plate S",    "Drum Plate M",    "Drum Plate L",
    "Vocal Plate S",   "Vocal Plate M",   "Vocal Plate L",
    "Guitar Plate S",  "Guitar Plate M",  "Guitar Plate L",
    "Lo-Fi Plate S",   "Lo-Fi Plate M",   "Lo-Fi Plate L",
};

juce::StringArray platePresetNameList();
} // namespace mv
