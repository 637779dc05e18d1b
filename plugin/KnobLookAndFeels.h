#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knob geometry both knob looks share: a red body with a white rim, an
// (invisible by default) arc track, and a white dot that travels with the value.
struct KnobGeometry
{
    juce::Colour body;
    float radiusDivisor;       // radius = min(bounds w, h) / radiusDivisor
    float arcInset;            // < 0: arc radius = radius - lineW / 2, else radius - arcInset * width
    float thumbDiameterFactor; // < 0: 2 x lineW, else factor x width
    float thumbDistanceOffset; // < 0: on the arc, else radius + offset
    float rimThickness;
};

void drawKnob (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle, float endAngle,
               juce::Slider&, const KnobGeometry&);

// The one large rotary knob (decay).
class LargeKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LargeKnobLookAndFeel();
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};

// Every other rotary knob.
class DotKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DotKnobLookAndFeel();
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    juce::Colour knobColour { 0xff8e0503 };
    float outlineThickness = 1.0f;
    float arcInsetFactor = 0.1f;
    float dotSizeFactor = 0.2f;
};
