#include "PluginEditor.h"

#include "BinaryData.h"
#include "ParameterIds.h"
#include "PresetNames.h"

namespace
{
struct ControlRow
{
    const char* id;
    const char* caption;
    double minimum, maximum;
    const char* suffix;
    juce::Rectangle<float> control; // design coordinates of the 1600 x 800 artwork
    juce::Rectangle<float> label;
};

const ControlRow frontKnobRows[] = {
    { mv::ids::focusStrength, "Strength", 0, 100, " %", { 200.8f, 294.5f, 106.8f, 106.8f }, { 154.1f, 412.2f, 200, 33 } },
    { mv::ids::focusRecovery, "Recovery", 10, 1200, " ms", { 200.8f, 481.4f, 106.8f, 106.8f }, { 154.1f, 599.2f, 200, 33 } },
    { mv::ids::preDelay, "PreDelay", 0, 250, " ms", { 502.4f, 481.4f, 106.8f, 106.8f }, { 455.8f, 599.2f, 200, 33 } },
    { mv::ids::decay, "Decay", 0.1, 12, " s", { 655.0f, 298.3f, 289.9f, 289.9f }, { 700.0f, 599.2f, 200, 33 } },
    { mv::ids::diffusion, "Diffuse", 0, 100, " %", { 990.8f, 481.4f, 106.8f, 106.8f }, { 944.2f, 599.2f, 200, 33 } },
    { mv::ids::colorAir, "Air", 0, 100, " %", { 1291.8f, 294.5f, 106.8f, 106.8f }, { 1245.2f, 412.2f, 200, 33 } },
    { mv::ids::colorWarmth, "Warmth", 0, 100, " %", { 1291.8f, 481.4f, 106.8f, 106.8f }, { 1245.2f, 599.2f, 200, 33 } },
};

const ControlRow sliderRows[] = {
    { mv::ids::inputGain, "IN", -24, 24, " dB", { 189.4f, 707.0f, 290, 30 }, { 277.9f, 745.4f, 117.5f, 33 } },
    { mv::ids::mix, "MIX", 0, 100, " %", { 652.7f, 707.0f, 290, 30 }, { 741.2f, 745.4f, 117.5f, 33 } },
    { mv::ids::outputGain, "OUT", -24, 24, " dB", { 1116.1f, 707.0f, 290, 30 }, { 1204.6f, 745.4f, 117.5f, 33 } },
};

const ControlRow advancedKnobRows[] = {
    { mv::ids::roomSize, "Space Size", 0, 100, " %", { 201.4f, 267.8f, 106.8f, 106.8f }, { 155.1f, 385.8f, 200, 33 } },
    { mv::ids::width, "Space Width", 0, 100, " %", { 201.4f, 481.4f, 106.8f, 106.8f }, { 155.1f, 599.2f, 200, 33 } },
    { mv::ids::dampingHiFreq, "Freq", 1000, 20000, " Hz", { 473.8f, 267.8f, 106.8f, 106.8f }, { 427.6f, 385.8f, 200, 33 } },
    { mv::ids::dampingHiMult, "Mult", 0, 1, " x", { 473.8f, 481.4f, 106.8f, 106.8f }, { 427.6f, 599.2f, 200, 33 } },
    { mv::ids::dampingLoFreq, "Freq", 20, 1000, " Hz", { 746.6f, 267.8f, 106.8f, 106.8f }, { 700.0f, 385.8f, 200, 33 } },
    { mv::ids::dampingLoMult, "Mult", 0, 1, " x", { 746.6f, 481.4f, 106.8f, 106.8f }, { 700.0f, 599.2f, 200, 33 } },
    { mv::ids::modRate, "Rate", 0.02, 5, " Hz", { 1019.2f, 267.8f, 106.8f, 106.8f }, { 972.4f, 385.8f, 200, 33 } },
    { mv::ids::modDepth, "Depth", 0, 100, " %", { 1019.2f, 481.4f, 106.8f, 106.8f }, { 972.4f, 599.2f, 200, 33 } },
    { mv::ids::eqHiCut, "HiCut", 1000, 20000, " Hz", { 1291.8f, 267.8f, 106.8f, 106.8f }, { 1244.9f, 385.8f, 200, 33 } },
    { mv::ids::eqLoCut, "LoCut", 20, 1000, " Hz", { 1291.8f, 481.4f, 106.8f, 106.8f }, { 1244.9f, 599.2f, 200, 33 } },
};

const juce::Rectangle<float> presetMenuBounds { 550.0f, 187.8f, 500.0f, 80.0f };
const juce::Rectangle<int> pageButtonOnFront { 655, 13, 136, 29 };
const juce::Rectangle<int> pageButtonOnAdvanced { 10, 13, 144, 29 };
constexpr int decayKnobIndex = 3;
constexpr double knobStep = 0.01;
constexpr int valueDecimals = 2;

// Design coordinates to window coordinates: half size, rounded to nearest even.
juce::Rectangle<int> toWindow (juce::Rectangle<float> design)
{
    return { juce::roundToInt (design.getX() * 0.5f), juce::roundToInt (design.getY() * 0.5f),
             juce::roundToInt (design.getWidth() * 0.5f), juce::roundToInt (design.getHeight() * 0.5f) };
}

juce::Image pagePicture (int page)
{
    return page != 0 ? juce::ImageCache::getFromMemory (BinaryData::AdvancedPage_png, BinaryData::AdvancedPage_pngSize)
                     : juce::ImageCache::getFromMemory (BinaryData::FrontPage_png, BinaryData::FrontPage_pngSize);
}
} // namespace

MorvaneAudioProcessorEditor::MorvaneAudioProcessorEditor (MorvaneAudioProcessor& processor,
                                                          juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (processor), apvts (state)
{
    controlsInitialised = false;
    backgroundImage = pagePicture (0);
    initializeControls();
    setSize (800, 400);
}

MorvaneAudioProcessorEditor::~MorvaneAudioProcessorEditor()
{
    // The look-and-feels are destroyed before the controls: detach them first.
    verbAlgoBox.setLookAndFeel (nullptr);
    for (auto& knob : frontKnobs)
        knob.setLookAndFeel (nullptr);
    for (auto& knob : advancedKnobs)
        knob.setLookAndFeel (nullptr);
    for (auto& slider : sliders)
        slider.setLookAndFeel (nullptr);
}

juce::String MorvaneAudioProcessorEditor::formatValue (double value, const juce::String& suffix, int decimals)
{
    return juce::String (value, decimals, false) + suffix;
}

void MorvaneAudioProcessorEditor::initializeControls()
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSans_400Regular_ttf,
                                                             (size_t) BinaryData::DMSans_400Regular_ttfSize);
    labelFont = juce::Font (typeface);
    labelFont.setHeight (18.0f);
    labelFont.setExtraKerningFactor (0.1f);

    for (size_t i = 0; i < frontKnobs.size(); ++i)
    {
        const auto& row = frontKnobRows[i];
        setupKnob (frontKnobs[i], frontCaptions[i], frontKnobAttachments[i], row.id, row.caption, row.minimum,
                   row.maximum, knobStep, row.suffix, valueDecimals);
        if (i == decayKnobIndex)
            frontKnobs[i].setLookAndFeel (&largeKnobLook);
    }
    for (size_t i = 0; i < advancedKnobs.size(); ++i)
    {
        const auto& row = advancedKnobRows[i];
        setupKnob (advancedKnobs[i], advancedCaptions[i], advancedKnobAttachments[i], row.id, row.caption,
                   row.minimum, row.maximum, knobStep, row.suffix, valueDecimals);
    }
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        const auto& row = sliderRows[i];
        setupHorizontalSlider (sliders[i], sliderCaptions[i], sliderAttachments[i], row.id, row.caption, row.minimum,
                               row.maximum, row.suffix, valueDecimals);
    }

    // Nine characters, each a short sub-menu of its three sizes: every preset is
    // reachable inside the window. Item IDs are the choice index + 1, in order.
    const auto presetNames = mv::platePresetNameList();
    for (int first = 0; first < presetNames.size(); first += presetSizesPerCharacter)
    {
        juce::PopupMenu sizes;
        for (int index = first; index < first + presetSizesPerCharacter; ++index)
            sizes.addItem (index + 1, presetNames[index]);
        verbAlgoBox.getRootMenu()->addSubMenu (presetNames[first].dropLastCharacters (2), sizes);
    }
    verbAlgoBox.setJustificationType (juce::Justification::centred);
    verbAlgoBox.setSelectedId (1, juce::dontSendNotification);
    verbAlgoBox.setLookAndFeel (&comboLook);
    addAndMakeVisible (verbAlgoBox);
    verbAlgoAttachment = std::make_unique<ComboBoxAttachment> (apvts, mv::ids::verbAlgo, verbAlgoBox);

    addAndMakeVisible (pageButton);
    pageButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    pageButton.setAlwaysOnTop (true);

    auto* pageParameter = apvts.getParameter (mv::ids::pageNum);
    pageAttachment = std::make_unique<juce::ParameterAttachment> (
        *pageParameter, [this] (float page) { setPage ((int) page); }, nullptr);
    currentPage = (int) pageParameter->getValue();
    setPage (currentPage);

    pageButton.onClick = [this, pageParameter]
    {
        const int flipped = juce::roundToInt (pageParameter->getValue()) ^ 1;
        pageParameter->beginChangeGesture();
        pageParameter->setValueNotifyingHost (pageParameter->convertTo0to1 ((float) flipped));
        pageParameter->endChangeGesture();
    };

    controlsInitialised = true;
}

void MorvaneAudioProcessorEditor::setupKnob (juce::Slider& slider, juce::Label& label,
                                             std::unique_ptr<SliderAttachment>& attachment,
                                             const juce::String& parameterID, const juce::String& caption,
                                             double minimum, double maximum, double step, const juce::String& suffix,
                                             int decimals)
{
    setupControl (slider, label, attachment, parameterID, caption, minimum, maximum, step, suffix, decimals, true);
}

void MorvaneAudioProcessorEditor::setupHorizontalSlider (juce::Slider& slider, juce::Label& label,
                                                         std::unique_ptr<SliderAttachment>& attachment,
                                                         const juce::String& parameterID, const juce::String& caption,
                                                         double minimum, double maximum, const juce::String& suffix,
                                                         int decimals)
{
    setupControl (slider, label, attachment, parameterID, caption, minimum, maximum, 0.01, suffix, decimals, false);
}

void MorvaneAudioProcessorEditor::setupControl (juce::Slider& slider, juce::Label& label,
                                                std::unique_ptr<SliderAttachment>& attachment,
                                                const juce::String& parameterID, const juce::String& caption,
                                                double minimum, double maximum, double step,
                                                const juce::String& suffix, int decimals, bool isKnob)
{
    slider.setLookAndFeel (isKnob ? static_cast<juce::LookAndFeel*> (&dotKnobLook) : &horizontalSliderLook);
    slider.setSliderStyle (isKnob ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (minimum, maximum, step);
    slider.setName (parameterID);
    slider.setTextValueSuffix (suffix);
    if (isKnob)
        slider.setPopupDisplayEnabled (false, false, this, 2000);
    addAndMakeVisible (slider);

    label.setFont (labelFont);
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (true, true, false);
    label.setText (caption, juce::dontSendNotification);
    addAndMakeVisible (label);

    auto* sliderPtr = &slider;
    auto* labelPtr = &label;
    // Hovering or dragging shows the value; at rest the caption shows the name.
    auto* valueCaption = valueCaptions.emplace_back (std::make_unique<ValueCaption> (
        slider, label, caption, [suffix, decimals] (double value) { return formatValue (value, suffix, decimals); })).get();
    slider.onValueChange = [valueCaption] { valueCaption->valueChanged(); };
    slider.onDragEnd = [valueCaption] { valueCaption->dragEnded(); };

    label.onEditorShow = [sliderPtr, labelPtr, suffix, decimals]
    {
        if (auto* editor = labelPtr->getCurrentTextEditor())
        {
            editor->setText (formatValue (sliderPtr->getValue(), suffix, decimals), false);
            editor->selectAll();
        }
    };
    label.onEditorHide = [this, sliderPtr, labelPtr, parameterID, caption, minimum, maximum]
    {
        commitEntry (*sliderPtr, *labelPtr, parameterID, caption, minimum, maximum);
    };

    attachment = std::make_unique<SliderAttachment> (apvts, parameterID, slider);
}

void MorvaneAudioProcessorEditor::commitEntry (juce::Slider& slider, juce::Label& label, const juce::String& parameterID,
                                               const juce::String& caption, double minimum, double maximum)
{
    // Return and loss of focus hand the typed text to the label before this runs;
    // Escape leaves the caption there, so an entry that still reads as the caption
    // was cancelled (or never edited) and changes nothing.
    const auto typed = label.getText();
    if (typed == caption)
        return;

    const auto digits = typed.retainCharacters ("0123456789.-");
    const float value = juce::jlimit ((float) minimum, (float) maximum, (float) digits.getDoubleValue());

    if (auto* parameter = apvts.getParameter (parameterID))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
    slider.setValue ((double) value, juce::dontSendNotification);

    // The label finishes closing its editor first; the window may be gone by then.
    juce::Component::SafePointer<juce::Label> safeLabel (&label);
    juce::MessageManager::callAsync ([safeLabel, caption]
    {
        if (auto* stillThere = safeLabel.getComponent())
            stillThere->setText (caption, juce::dontSendNotification);
    });
}

void MorvaneAudioProcessorEditor::setPage (int page)
{
    currentPage = page;
    pageButton.setBounds (currentPage != 0 ? pageButtonOnAdvanced : pageButtonOnFront);
    updatePageVisibility();
    backgroundImage = pagePicture (currentPage);
    repaint();
}

void MorvaneAudioProcessorEditor::updatePageVisibility()
{
    const bool front = currentPage == 0;
    for (auto& knob : frontKnobs)
        knob.setVisible (front);
    for (auto& caption : frontCaptions)
        caption.setVisible (front);
    for (auto& slider : sliders)
        slider.setVisible (front);
    for (auto& caption : sliderCaptions)
        caption.setVisible (front);
    verbAlgoBox.setVisible (front);
    for (auto& knob : advancedKnobs)
        knob.setVisible (! front);
    for (auto& caption : advancedCaptions)
        caption.setVisible (! front);
}

void MorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    if (backgroundImage.isValid())
        g.drawImageTransformed (backgroundImage,
                                juce::AffineTransform::scale ((float) getWidth() / (float) backgroundImage.getWidth(),
                                                              (float) getHeight() / (float) backgroundImage.getHeight()));
}

void MorvaneAudioProcessorEditor::resized()
{
    if (! controlsInitialised)
        return;

    for (size_t i = 0; i < frontKnobs.size(); ++i)
        frontKnobs[i].setBounds (toWindow (frontKnobRows[i].control));
    for (size_t i = 0; i < frontCaptions.size(); ++i)
        frontCaptions[i].setBounds (toWindow (frontKnobRows[i].label));
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i].setBounds (toWindow (sliderRows[i].control));
    for (size_t i = 0; i < sliderCaptions.size(); ++i)
        sliderCaptions[i].setBounds (toWindow (sliderRows[i].label));
    verbAlgoBox.setBounds (toWindow (presetMenuBounds));
    for (size_t i = 0; i < advancedKnobs.size(); ++i)
        advancedKnobs[i].setBounds (toWindow (advancedKnobRows[i].control));
    for (size_t i = 0; i < advancedCaptions.size(); ++i)
        advancedCaptions[i].setBounds (toWindow (advancedKnobRows[i].label));
    pageButton.setBounds (currentPage != 0 ? pageButtonOnAdvanced : pageButtonOnFront);
}

juce::Slider* MorvaneAudioProcessorEditor::findSlider (const juce::String& parameterID)
{
    for (auto& s : frontKnobs)
        if (s.getName() == parameterID)
            return &s;
    for (auto& s : sliders)
        if (s.getName() == parameterID)
            return &s;
    for (auto& s : advancedKnobs)
        if (s.getName() == parameterID)
            return &s;
    return nullptr;
}

ValueCaption* MorvaneAudioProcessorEditor::findValueCaption (const juce::String& parameterID)
{
    for (auto& valueCaption : valueCaptions)
        if (valueCaption->getSlider().getName() == parameterID)
            return valueCaption.get();
    return nullptr;
}

juce::Label* MorvaneAudioProcessorEditor::findCaption (const juce::String& parameterID)
{
    for (size_t i = 0; i < frontKnobs.size(); ++i)
        if (frontKnobs[i].getName() == parameterID)
            return &frontCaptions[i];
    for (size_t i = 0; i < sliders.size(); ++i)
        if (sliders[i].getName() == parameterID)
            return &sliderCaptions[i];
    for (size_t i = 0; i < advancedKnobs.size(); ++i)
        if (advancedKnobs[i].getName() == parameterID)
            return &advancedCaptions[i];
    return nullptr;
}
