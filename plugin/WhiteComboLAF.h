#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// White preset menu with black text, and its popup.
class WhiteComboLAF : public juce::LookAndFeel_V4
{
public:
    WhiteComboLAF()
    {
        setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffffffff));
        setColour (juce::ComboBox::outlineColourId, juce::Colour (0x40000000));
        setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff000000));
        setColour (juce::ComboBox::textColourId, juce::Colour (0xff000000));
        setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xffffffff));
        setColour (juce::PopupMenu::textColourId, juce::Colour (0xff000000));
        setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
        setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x26000000));
    }
};
