/*
 * Turns typed automation text into time and value pairs, and works out a lane's value at a given
 * second. The parser insists on strictly increasing times, and the lookup relies on that: it takes
 * the first point later than the asked time and divides by the gap to the one before.
 */
#include "Automation.h"

#include "StrictNumbers.h"

std::optional<float> AutomationLane::valueAt (double seconds) const
{
    if (points.empty() || seconds < points.front().first)
        return std::nullopt;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& [t1, v1] = points[i];
        if (seconds >= t1)
            continue;
        const auto& [t0, v0] = points[i - 1];
        if (stepped)
            return v0;
        // Increasing times keep the divisor above zero. With points 1:0 and 3:10, second 2 gives 0
        // + 10 * 0.5 = 5.
        return v0 + (v1 - v0) * (float) ((seconds - t0) / (t1 - t0));
    }
    return points.back().second;
}

juce::String parseAutomationPoints (const juce::String& text, std::vector<std::pair<double, juce::String>>& points)
{
    points.clear();
    for (const auto& point : juce::StringArray::fromTokens (text, ",", ""))
    {
        const auto time = point.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = point.fromFirstOccurrenceOf (":", false, false).trim();
        const auto parsedTime = strict::decimal (time);
        if (! point.containsChar (':') || ! parsedTime || *parsedTime < 0.0 || value.isEmpty())
            return "the automation point '" + point.trim() + "' is not SECONDS:VALUE";
        const double seconds = *parsedTime;
        // Equal times are refused too.
        if (! points.empty() && seconds <= points.back().first)
            return "the automation times must increase ('" + point.trim() + "' comes after "
                   + juce::String (points.back().first) + " s)";
        points.emplace_back (seconds, value);
    }
    if (points.empty())
        return "--automate needs at least one SECONDS:VALUE point";
    return {};
}
