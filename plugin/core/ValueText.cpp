/*
 * Turns parameter values into display text and typed text back into values, by the unit of each.
 * format rounds to the unit's number of decimals and appends its suffix. parse tidies the text,
 * splits off the leading number and looks up the rest among the unit's accepted words, whose
 * factor brings the number to the base unit. The two directions share no table, so a new unit
 * needs its case in format, baseUnit and acceptedUnits alike.
 */
#include "ValueText.h"

#include <cmath>
#include <vector>

namespace mv::valueText
{
namespace
{
// Rounds first, so that a value just below zero does not print as "-0".
juce::String fixed (float value, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    double rounded = std::round ((double) value * scale) / scale;
    // Negative zero compares equal to zero, so this assignment drops its sign: -0.004 at two
    // decimals rounds to -0.0 and prints as "0.00".
    if (rounded == 0.0)
        rounded = 0.0;
    return juce::String (rounded, decimals, false);
}

juce::String hertzText (float hz)
{
    // Tests the rounded value, so that 999.6 prints as "1.0 kHz" and not as "1000 Hz".
    if (std::round (hz) >= 1000.0f)
        return fixed (hz / 1000.0f, 1) + " kHz";
    if (hz < 10.0f)
        return fixed (hz, 2) + " Hz";
    return fixed (hz, 0) + " Hz";
}

struct UnitWord
{
    const char* word;
    // Multiplies the typed number to reach the base unit: "6000 ms" for a value in seconds gives
    // 6000 * 0.001 = 6.
    double factor;
};

// The unit words each kind of value accepts after its number, in lower case.
std::vector<UnitWord> acceptedUnits (ValueUnit unit)
{
    // The empty word in each list lets a bare number through, taken to be in the base unit
    // already.
    switch (unit)
    {
        case ValueUnit::multiplier: return { { "", 1.0 }, { "x", 1.0 } };
        case ValueUnit::percent: return { { "", 1.0 }, { "%", 1.0 } };
        case ValueUnit::milliseconds: return { { "", 1.0 }, { "ms", 1.0 }, { "s", 1000.0 } };
        case ValueUnit::seconds: return { { "", 1.0 }, { "s", 1.0 }, { "ms", 0.001 } };
        case ValueUnit::hertz: return { { "", 1.0 }, { "hz", 1.0 }, { "k", 1000.0 }, { "khz", 1000.0 } };
        case ValueUnit::decibels: return { { "", 1.0 }, { "db", 1.0 } };
        case ValueUnit::plain: break;
    }
    return { { "", 1.0 } };
}

// Splits "-3.5db" into its number and the rest; no number, no split.
std::optional<std::pair<double, juce::String>> splitNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    juce::String number;
    if (*p == '-' || *p == '+')
        number << *p++;
    // A second point ends the number, so "1.2.3" splits into 1.2 and ".3". Exponents are not read
    // either: "1e3" leaves "e3". Such remainders match no unit word, and parse then refuses the
    // text.
    int digits = 0, points = 0;
    for (; ! p.isEmpty(); ++p)
    {
        if (juce::CharacterFunctions::isDigit (*p))
            ++digits;
        else if (*p == '.' && points == 0)
            ++points;
        else
            break;
        number << *p;
    }
    if (digits == 0)
        return std::nullopt;
    return std::pair { number.getDoubleValue(), juce::String (p) };
}
} // namespace

juce::String format (float value, ValueUnit unit)
{
    switch (unit)
    {
        case ValueUnit::multiplier: return fixed (value, 2);
        case ValueUnit::percent: return fixed (value, 0) + " %";
        case ValueUnit::milliseconds: return fixed (value, 0) + " ms";
        case ValueUnit::seconds: return fixed (value, 2) + " s";
        case ValueUnit::hertz: return hertzText (value);
        case ValueUnit::decibels: return fixed (value, 1) + " dB";
        case ValueUnit::plain: break;
    }
    return fixed (value, 2);
}

juce::String baseUnit (ValueUnit unit)
{
    switch (unit)
    {
        case ValueUnit::percent: return "%";
        case ValueUnit::milliseconds: return "ms";
        case ValueUnit::seconds: return "s";
        case ValueUnit::hertz: return "Hz";
        case ValueUnit::decibels: return "dB";
        case ValueUnit::multiplier:
        case ValueUnit::plain: break;
    }
    return {};
}

std::optional<float> parse (const juce::String& text, ValueUnit unit)
{
    // Spaces may surround the number and sit before its unit, never inside it.
    const auto nbsp = juce::String::charToString ((juce::juce_wchar) 0xa0);
    // The order matters at the end: no-break spaces become plain ones before the trim, so that it
    // removes them too. The typographic minus becomes the hyphen splitNumber looks for.
    const auto cleaned = text.toLowerCase()
                             .replace (juce::String::charToString ((juce::juce_wchar) 0x2212), "-")
                             .replace (nbsp, " ")
                             .trim();
    const auto split = splitNumber (cleaned);
    if (! split)
        return std::nullopt;

    for (const auto& accepted : acceptedUnits (unit))
    {
        // The whole remainder must match, so "7 khz" is taken and "7 k hz" is not.
        if (split->second.trimStart() == accepted.word)
        {
            const double value = split->first * accepted.factor;
            // Checked while still a double, because converting one beyond float's range is
            // undefined. The parameter's own range is not applied here.
            if (! std::isfinite (value) || std::abs (value) > 1.0e30)
                return std::nullopt;
            return (float) value;
        }
    }
    return std::nullopt;
}
} // namespace mv::valueText
