#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The caption under a control: its name at rest, its value while the pointer
// rests on the control or drags it. A caption being typed into is left alone.
class ValueCaption final : private juce::MouseListener
{
public:
    using Formatter = std::function<juce::String (double)>;

    ValueCaption (juce::Slider&, juce::Label&, juce::String caption, Formatter);
    ~ValueCaption() override;

    // Follows the control's value while it shows it (automation included).
    void valueChanged();
    void dragEnded();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    const juce::Slider& getSlider() const noexcept { return slider; }
    bool isShowingValue() const noexcept { return hovered || slider.isMouseButtonDown (false); }

private:
    void refresh();

    juce::Slider& slider;
    juce::Label& label;
    juce::String caption;
    Formatter format;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE (ValueCaption)
};
