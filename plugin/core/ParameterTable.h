#pragma once

#include "ValueText.h"

#include <juce_core/juce_core.h>

#include <string_view>

namespace mv
{
// One of the 34 parameters as hosts see it: the single description from which
// the plug-in builds its parameter objects and the renderer its settings.
struct ParameterInfo
{
    const char* id;
    const char* name;
    float start, end, defaultValue; // a choice: 0, entries - 1, default entry
    ValueUnit unit;
    bool meta;        // not a control of the sound (editor page, preset choice, engine values)
    bool automatable; // false: saved with the project, kept out of automation lanes
    const std::string_view* choices = nullptr; // a choice parameter's entries
    int numChoices = 0;

    bool isChoice() const noexcept { return choices != nullptr; }
};

// In host order.
const juce::Array<ParameterInfo>& parameterTable();
const ParameterInfo* findParameterInfo (juce::StringRef id) noexcept;

// The range the framework gives a parameter of this kind (a choice steps in whole
// entries).
juce::NormalisableRange<float> rangeOf (const ParameterInfo&);

// A choice's entries as text.
juce::StringArray choiceNames (const ParameterInfo&);

// Version of every parameter ID, for hosts that track them.
inline constexpr int parameterVersion = 1;
} // namespace mv
