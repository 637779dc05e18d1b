#pragma once

#include "CaptionLabel.h"
#include "HorizontalSliderLookAndFeel.h"
#include "KnobLookAndFeels.h"
#include "PluginProcessor.h"
#include "PresetMenuBox.h"
#include "TransparentButton.h"
#include "ValueCaption.h"
#include "WhiteComboLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

// The 800 x 400 window (zoomed from 75 % to 200 %): a Front and an Advanced page,
// each a background picture with knobs, sliders and caption labels over it, all
// attached to parameters.
class MorvaneAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::AsyncUpdater
{
public:
    MorvaneAudioProcessorEditor (MorvaneAudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~MorvaneAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // A right-click on the background offers the zoom sizes.
    void mouseDown (const juce::MouseEvent&) override;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    static constexpr int designWidth = 800, designHeight = 400;

    // Zooms the whole window (one of the editorSettings choices); remembered for
    // new windows on this machine when asked.
    void setZoomPercent (int percent, bool remember);
    int getZoomPercent() const noexcept { return zoomPercent; }
    juce::PopupMenu createZoomMenu();

    // Looks a control up by its parameter ID (for tests and accessibility tools).
    juce::Slider* findSlider (const juce::String& parameterID);
    juce::Label* findCaption (const juce::String& parameterID);
    ValueCaption* findValueCaption (const juce::String& parameterID);
    PresetMenuBox& getPresetMenu() noexcept { return verbAlgoBox; }
    // Where the controls live, in window coordinates before the zoom.
    juce::Component& getPageContent() noexcept { return content; }
    juce::Button& getPageButton() noexcept { return pageButton; }
    int getCurrentPage() const noexcept { return currentPage; }
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }

private:
    void initializeControls();
    void setupKnob (juce::Slider&, juce::Label&, std::unique_ptr<SliderAttachment>&, const juce::String& parameterID,
                    const juce::String& caption);
    void setupHorizontalSlider (juce::Slider&, juce::Label&, std::unique_ptr<SliderAttachment>&,
                                const juce::String& parameterID, const juce::String& caption);
    void setupControl (juce::Slider&, juce::Label&, std::unique_ptr<SliderAttachment>&, const juce::String& parameterID,
                       const juce::String& caption, bool isKnob);
    void commitEntry (juce::Slider&, juce::Label&, const juce::String& parameterID, const juce::String& caption);
    void setupPresetMenu();
    // The preset's name, marked while the settings differ from what it wrote;
    // shown once a preset's writes are all done.
    void showPresetState();
    void handleAsyncUpdate() override { showPresetState(); }
    void setPage (int page);
    void updatePageVisibility();

    MorvaneAudioProcessor& morvane;
    juce::AudioProcessorValueTreeState& apvts;
    juce::Image backgroundImage;
    // Holds every control at the 800 x 400 layout; the zoom scales it as a whole.
    juce::Component content;

    static constexpr int presetSizesPerCharacter = 3; // S, M, L
    static constexpr int numFrontKnobs = 7, numSliders = 3, numAdvancedKnobs = 10;
    std::array<juce::Slider, numFrontKnobs> frontKnobs;
    std::array<std::unique_ptr<SliderAttachment>, numFrontKnobs> frontKnobAttachments;
    std::array<CaptionLabel, numFrontKnobs> frontCaptions;
    std::array<juce::Slider, numSliders> sliders;
    std::array<std::unique_ptr<SliderAttachment>, numSliders> sliderAttachments;
    std::array<CaptionLabel, numSliders> sliderCaptions;
    PresetMenuBox verbAlgoBox;
    std::unique_ptr<ComboBoxAttachment> verbAlgoAttachment;
    std::array<juce::Slider, numAdvancedKnobs> advancedKnobs;
    std::array<std::unique_ptr<SliderAttachment>, numAdvancedKnobs> advancedKnobAttachments;
    std::array<CaptionLabel, numAdvancedKnobs> advancedCaptions;
    std::vector<std::unique_ptr<ValueCaption>> valueCaptions;
    juce::Font labelFont;
    HorizontalSliderLookAndFeel horizontalSliderLook;
    DotKnobLookAndFeel dotKnobLook;
    LargeKnobLookAndFeel largeKnobLook;
    TransparentButton pageButton { "pageNav" };
    std::unique_ptr<juce::ParameterAttachment> pageAttachment;
    int currentPage = 0;
    WhiteComboLAF comboLook;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> presetWatchers;
    int zoomPercent = 100;
    bool controlsInitialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvaneAudioProcessorEditor)
};
