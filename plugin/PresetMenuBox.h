#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset menu's box. While the sound differs from the preset in use, its text
// carries a mark ("Dark Plate L *"); the framework ticks only the item whose text
// the box shows, so this box ticks the preset in use itself, marked or not.
class PresetMenuBox final : public juce::ComboBox
{
public:
    static constexpr const char* modifiedMark = " *";

    // The menu as it opens: the item of the preset in use ticked.
    juce::PopupMenu menuToShow();
    void showPopup() override;
};
