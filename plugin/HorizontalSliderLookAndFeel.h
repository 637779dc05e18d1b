#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Thin grey track, white value track and a white round thumb.
class HorizontalSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HorizontalSliderLookAndFeel();
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position, float minimumPosition,
                           float maximumPosition, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};
