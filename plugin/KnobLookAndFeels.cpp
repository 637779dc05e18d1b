/*
 * Paints the rotary knobs. Both look-and-feel classes only fill in a KnobGeometry and hand it to
 * drawKnob, which derives radii and line width from the slider's size and paints in a fixed order:
 * body, arc track, value arc, dot, rim. The colours of the arcs and the dot are looked up through
 * the slider and fall back to those set in the constructors.
 */
#include "KnobLookAndFeels.h"

namespace
{
void setKnobColours (juce::LookAndFeel_V4& look)
{
    look.setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    // Alpha is zero here and in the next line, so both arcs are stroked but leave no mark until
    // another colour is set for them.
    look.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x00ffffff));
    look.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x00ffffff));
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float lineWidth)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

void drawKnob (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle, float endAngle,
               juce::Slider& slider, const KnobGeometry& geometry)
{
    // The body uses the slider's own origin, not x and y.
    const auto body = juce::Rectangle<float> (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    g.setColour (geometry.body);
    g.fillEllipse (body);

    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (10.0f);
    // For a 53 by 53 knob with a divisor of 2.5, the reduced bounds are 33 wide, the radius is
    // 13.2 and the line width 6.6; an arcInset of 0.1 then gives an arc radius of 13.2 - 5.3 =
    // 7.9.
    const float radius = std::min (bounds.getWidth(), bounds.getHeight()) / geometry.radiusDivisor;
    const float lineWidth = std::min (8.0f, radius * 0.5f);
    const float arcRadius = geometry.arcInset < 0.0f ? radius - lineWidth * 0.5f : radius - geometry.arcInset * (float) width;
    const auto centre = bounds.getCentre();

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    strokeArc (g, centre, arcRadius, startAngle, endAngle, lineWidth);

    // position runs from 0 to 1, so 0.5 points the dot midway between the two end angles. A
    // disabled slider loses its value arc but keeps the dot.
    const float toAngle = startAngle + position * (endAngle - startAngle);
    if (slider.isEnabled())
    {
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        strokeArc (g, centre, arcRadius, startAngle, toAngle, lineWidth);
    }

    const float thumbDiameter = geometry.thumbDiameterFactor < 0.0f ? 2.0f * lineWidth : geometry.thumbDiameterFactor * (float) width;
    const float thumbDistance = geometry.thumbDistanceOffset < 0.0f ? arcRadius : radius + geometry.thumbDistanceOffset;
    const auto thumbCentre = centre.getPointOnCircumference (thumbDistance, toAngle);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumbDiameter, thumbDiameter).withCentre (thumbCentre));

    g.setColour (juce::Colours::white);
    g.drawEllipse (body, geometry.rimThickness);
}

LargeKnobLookAndFeel::LargeKnobLookAndFeel() { setKnobColours (*this); }

void LargeKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float startAngle, float endAngle, juce::Slider& slider)
{
    // The three negative values select the fallbacks: the arc half a line width inside the radius,
    // and a dot two line widths across, centred on the arc.
    const KnobGeometry geometry { juce::Colour::fromString ("FF8e0503"), 2.2f, -1.0f, -1.0f, -1.0f, 1.0f };
    drawKnob (g, x, y, width, height, position, startAngle, endAngle, slider, geometry);
}

juce::Slider::SliderLayout LargeKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V4::getSliderLayout (slider);
}

DotKnobLookAndFeel::DotKnobLookAndFeel() { setKnobColours (*this); }

void DotKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    // The fields are read at each draw, so a changed one shows at the next repaint.
    const KnobGeometry geometry { knobColour, 2.5f, arcInsetFactor, dotSizeFactor, 1.0f, outlineThickness };
    drawKnob (g, x, y, width, height, position, startAngle, endAngle, slider, geometry);
}

juce::Slider::SliderLayout DotKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V4::getSliderLayout (slider);
}
