/*
 * Switches a label between its caption and the slider's formatted value, listening to the slider's
 * mouse from construction to destruction, so both components must outlive it.
 */
#include "ValueCaption.h"

ValueCaption::ValueCaption (juce::Slider& s, juce::Label& l, juce::String text, Formatter formatter)
    : slider (s), label (l), caption (std::move (text)), format (std::move (formatter))
{
    slider.addMouseListener (this, false);
}

ValueCaption::~ValueCaption() { slider.removeMouseListener (this); }

void ValueCaption::valueChanged()
{
    if (isShowingValue())
        refresh();
}

void ValueCaption::dragEnded() { refresh(); }

void ValueCaption::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    refresh();
}

void ValueCaption::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    refresh();
}

void ValueCaption::refresh()
{
    if (label.isBeingEdited())
        return;
    // Sent without a notification, so the label's listeners do not take it for typed text.
    label.setText (isShowingValue() ? format (slider.getValue()) : caption, juce::dontSendNotification);
}
