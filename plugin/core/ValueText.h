#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace mv
{
// What a parameter's number means, which decides how people read and type it.
enum class ValueUnit
{
    plain,        // a number with two decimals
    multiplier,   // a linear factor, "0.55"
    percent,      // "35 %"
    milliseconds, // "32 ms"
    seconds,      // "1.40 s"
    hertz,        // "0.20 Hz", "120 Hz", "7.0 kHz"
    decibels      // "-3.5 dB"
};

// The one place values become text and text becomes values: hosts' value fields,
// the editor's captions and its typed entry all go through here.
namespace valueText
{
juce::String format (float value, ValueUnit);

// The unit a plain number of this kind is in ("s", "Hz"; empty for plain numbers
// and multipliers).
juce::String baseUnit (ValueUnit);

// Reads what people type: a number, optionally followed by a unit this kind of
// value may be given in ("6000 ms" for seconds, "7k" or "7 kHz" for hertz), with
// or without spaces, in any case, with a hyphen or a typographic minus. Anything
// else is not a value: nothing is returned.
std::optional<float> parse (const juce::String& text, ValueUnit);
} // namespace valueText
} // namespace mv
