#include "StrictNumbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace strict
{
std::optional<double> decimal (const juce::String& text)
{
    // C's syntax, as scripts print numbers ("1.69e-05", "-.5", "2E3"), read whole:
    // nothing before or after the number, and a finite decimal value (no hex, inf or nan).
    const auto utf8 = text.toStdString();
    if (utf8.empty() || utf8.size() > 64 || utf8.find_first_not_of ("0123456789+-.eE") != std::string::npos)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || end == utf8.c_str() || ! std::isfinite (value) || errno == ERANGE)
        return std::nullopt;
    return value;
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
