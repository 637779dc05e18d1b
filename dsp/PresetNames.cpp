/*
 * Copies the compile-time name table into a JUCE string array, keeping its order.
 */
#include "PresetNames.h"

#include <juce_core/juce_core.h>

juce::StringArray mv::platePresetNameList()
{
    juce::StringArray names;
    for (auto name : platePresetNames)
        names.add (juce::String (name.data(), name.size()));
    return names;
}
