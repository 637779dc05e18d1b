/*
 * Draws a linear slider in three layers: the full track, the part up to the value, and the thumb
 * on top. Colours are looked up through the slider, so one set on a single slider overrides the
 * constructor's defaults.
 */
#include "HorizontalSliderLookAndFeel.h"

HorizontalSliderLookAndFeel::HorizontalSliderLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xff8a8a8a));
    setColour (juce::Slider::trackColourId, juce::Colour (0xffffffff));
}

void HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                                    float minimumPosition, float maximumPosition,
                                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bar styles have no thumb, so the stock drawing handles them.
    if (slider.isBar())
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, position, minimumPosition, maximumPosition, style, slider);
        return;
    }

    const float midY = (float) y + (float) height * 0.5f;
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.startNewSubPath ((float) x, midY);
    track.lineTo ((float) (x + width), midY);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (track, stroke);

    juce::Path valueTrack;
    valueTrack.startNewSubPath ((float) x, midY);
    // position is already a pixel coordinate along x, not a proportion, so it serves as both the
    // line's end and the thumb's centre.
    valueTrack.lineTo (position, midY);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, stroke);

    const auto thumb = (float) getSliderThumbRadius (slider);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumb, thumb).withCentre ({ position, midY }));
}

// drawLinearSlider uses this as the thumb's full width, so the circle reaches 7.5 pixels either
// side of its centre.
int HorizontalSliderLookAndFeel::getSliderThumbRadius (juce::Slider&) { return 15; }

juce::Slider::SliderLayout HorizontalSliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V4::getSliderLayout (slider);
}
