#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Numbers typed on the command line, read whole: the text is the number and
// nothing else ("5-3", "1.2.3", "4294967297" for an int, "nan" are not numbers).
namespace strict
{
// A finite number in C's decimal syntax, read whole ("-3.5", ".5", "12", "1.69e-05").
std::optional<double> decimal (const juce::String&);
// A whole number of digits only, within [minimum, maximum].
std::optional<juce::int64> whole (const juce::String&, juce::int64 minimum, juce::int64 maximum);
} // namespace strict
