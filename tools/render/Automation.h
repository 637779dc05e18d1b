#pragma once

#include "HeadlessMorvane.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// One parameter moved over a render, as a host's automation lane moves it: set
// once per block, linearly between points (a choice steps at each point), held at
// the last point after it. Before the first point nothing is sent, so the
// parameter keeps the value the preset or --set gave it.
struct AutomationLane
{
    const HeadlessMorvane::Parameter* parameter = nullptr;
    bool stepped = false;
    std::vector<std::pair<double, float>> points; // seconds, plain value; times increase

    std::optional<float> valueAt (double seconds) const;
};

// Reads "SECONDS:VALUE[,SECONDS:VALUE...]"; returns an error message, or empty.
// The values stay text so that the caller checks them against the parameter.
juce::String parseAutomationPoints (const juce::String& text, std::vector<std::pair<double, juce::String>>& points);
