#pragma once

#include <juce_core/juce_core.h>

#include <array>

// What the editor remembers on this machine for the windows it opens next: the
// zoom. Kept in the user's configuration folder, never in a project.
namespace mv::editorSettings
{
inline constexpr std::array<int, 6> zoomChoices { 75, 100, 125, 150, 175, 200 };
inline constexpr int defaultZoomPercent = 100;

// $XDG_CONFIG_HOME/Morvane/editor.xml, or ~/.config/Morvane/editor.xml.
juce::File settingsFile();

// The remembered zoom; the default when there is none or the file is damaged.
int loadZoomPercent();
// Remembers a zoom (one of zoomChoices); false when it could not be written.
bool saveZoomPercent (int percent);
} // namespace mv::editorSettings
