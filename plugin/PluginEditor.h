#pragma once

#include "HorizontalSliderLookAndFeel.h"
#include "KnobLookAndFeels.h"
#include "PluginProcessor.h"
#include "TransparentButton.h"
#include "ValueCaption.h"
#include "WhiteComboLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

// The 800 x 400 window: a Front and an Advanced page, each a background picture
// with knobs, sliders and caption labels over it, all attached to parameters.
class MorvaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    MorvaneAudioProcessorEditor (MorvaneAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~MorvaneAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    // The value display: the value with two decimals followed by the suffix.
    static juce::String formatValue (double value, const juce::String& suffix, int decimals);

    // Looks a control up by its parameter ID (for tests and accessibility tools).
    juce::Slider* findSlider (const juce::String& parameterID);
    juce::Label* findCaption (const juce::String& parameterID);
    ValueCaption* findValueCaption (const juce::String& parameterID);
    juce::ComboBox& getPresetMenu() noexcept { return verbAlgoBox; }
    juce::Button& getPageButton() noexcept { return pageButton; }
    int getCurrentPage() const noexcept { return currentPage; }
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

private:
    void initializeControls();
    void setupKnob (juce::Slider&, juce::Label&, std::unique_ptr<SliderAttachment>&, const juce::String& parameterID,
                    const juce::String& caption, double minimum, double maximum, double step,
                    const juce::String& suffix, int decimals);
    void setupHorizontalSlider (juce::Slider&, juce::Label&, std::unique_ptr<SliderAttachment>&,
                                const juce::String& parameterID, const juce::String& caption, double minimum,
                                double maximum, const juce::String& suffix, int decimals);
    void setupControl (juce::Slider&, juce::Label&, std::unique_ptr<SliderAttachment>&, const juce::String& parameterID,
                       const juce::String& caption, double minimum, double maximum, double step,
                       const juce::String& suffix, int decimals, bool isKnob);
    void commitEntry (juce::Slider&, juce::Label&, const juce::String& parameterID, const juce::String& caption,
                      double minimum, double maximum);
    void setPage (int page);
    void updatePageVisibility();

    juce::AudioProcessorValueTreeState& apvts;
    juce::Image backgroundImage;

    static constexpr int presetSizesPerCharacter = 3; // S, M, L
    static constexpr int numFrontKnobs = 7, numSliders = 3, numAdvancedKnobs = 10;
    std::array<juce::Slider, numFrontKnobs> frontKnobs;
    std::array<std::unique_ptr<SliderAttachment>, numFrontKnobs> frontKnobAttachments;
    std::array<juce::Label, numFrontKnobs> frontCaptions;
    std::array<juce::Slider, numSliders> sliders;
    std::array<std::unique_ptr<SliderAttachment>, numSliders> sliderAttachments;
    std::array<juce::Label, numSliders> sliderCaptions;
    juce::ComboBox verbAlgoBox;
    std::unique_ptr<ComboBoxAttachment> verbAlgoAttachment;
    std::array<juce::Slider, numAdvancedKnobs> advancedKnobs;
    std::array<std::unique_ptr<SliderAttachment>, numAdvancedKnobs> advancedKnobAttachments;
    std::array<juce::Label, numAdvancedKnobs> advancedCaptions;
    std::vector<std::unique_ptr<ValueCaption>> valueCaptions;
    juce::Font labelFont;
    HorizontalSliderLookAndFeel horizontalSliderLook;
    DotKnobLookAndFeel dotKnobLook;
    LargeKnobLookAndFeel largeKnobLook;
    TransparentButton pageButton { "pageNav" };
    std::unique_ptr<juce::ParameterAttachment> pageAttachment;
    int currentPage = 0;
    WhiteComboLAF comboLook;
    bool controlsInitialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvaneAudioProcessorEditor)
};
