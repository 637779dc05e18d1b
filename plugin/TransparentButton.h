#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An invisible click area over a caption painted into the background picture.
class TransparentButton : public juce::Button
{
public:
    explicit TransparentButton (const juce::String& name) : juce::Button (name) {}
    void paintButton (juce::Graphics&, bool, bool) override {}
};
