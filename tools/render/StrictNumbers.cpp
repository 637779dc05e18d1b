#include "StrictNumbers.h"

#include <cmath>

namespace strict
{
std::optional<double> decimal (const juce::String& text)
{
    auto p = text.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;
    int digits = 0, points = 0;
    for (auto c = p; ! c.isEmpty(); ++c)
    {
        if (juce::CharacterFunctions::isDigit (*c))
            ++digits;
        else if (*c == '.' && ++points == 1)
            continue;
        else
            return std::nullopt;
    }
    if (digits == 0 || digits > 30)
        return std::nullopt;
    const double value = text.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

std::optional<juce::int64> whole (const juce::String& text, juce::int64 minimum, juce::int64 maximum)
{
    // Eighteen digits always fit: longer texts are out of any range we take.
    if (text.isEmpty() || text.length() > 18 || ! text.containsOnly ("0123456789"))
        return std::nullopt;
    const auto value = text.getLargeIntValue();
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}
} // namespace strict
