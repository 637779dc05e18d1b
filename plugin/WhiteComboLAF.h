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
        // White on the knobs' deep red: a contrast of about 9 : 1.
        setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
        setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff8a0a0a));
        // Section headers ("Zoom") in the text's colour: the scheme's default is white.
        setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff000000));
    }

    // The editor's typeface, so the box and its menus read like every caption.
    void setFont (const juce::Font& captionFont) { font = captionFont.withExtraKerningFactor (0.0f); }

    juce::Font getComboBoxFont (juce::ComboBox& box) override
    {
        return font.withHeight (juce::jmin (16.0f, (float) box.getHeight() * 0.85f));
    }

    juce::Font getPopupMenuFont() override { return font.withHeight (17.0f); }

    // Rows short enough that the nine characters fit below the box, inside the window.
    static constexpr int menuItemHeight = 26;

    // The menu opens inside the plug-in's window, as a child of the component that
    // holds the controls, rather than as a window of its own: on X servers without
    // a compositor, the host's embedded window is not repainted where a separate
    // menu window closed. That component carries the zoom (and the host's display
    // scale reaches it through the editor), so the menu is drawn at the window's
    // scale and laid out inside the window, sub-menus included.
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override
    {
        return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
            .withStandardItemHeight (menuItemHeight)
            .withParentComponent (box.getParentComponent());
    }

private:
    juce::Font font;
};
