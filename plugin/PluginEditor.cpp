/*
 * Builds the plug-in window and ties its controls to the processor's parameters. Static tables
 * give each knob and slider its parameter, caption and place, and one shared routine wires them
 * all. The controls of both pages exist from the start inside a content component laid out at a
 * fixed size; changing page only shows or hides them, and zooming only changes that component's
 * transform and the window's size. Page, preset and values travel through parameter attachments,
 * so a change made by the host and one made here take the same path back to the display.
 */
#include "PluginEditor.h"

#include "BinaryData.h"
#include "EditorSettings.h"
#include "ParameterIds.h"
#include "PresetNames.h"
#include "UnitFloatParameter.h"

#include <algorithm>

namespace
{
// One control's wiring and place. A row's index is also the index of its slider, caption and
// attachment in the editor's arrays, so the three tables must keep the order and at least the
// length of those arrays.
struct ControlRow
{
    const char* id;
    const char* caption;
    juce::Rectangle<float> control; // design coordinates of the 1600 x 800 artwork
    juce::Rectangle<float> label;
};

// Decay has to stay at decayKnobIndex, since the large look is given by position in this table and
// not by parameter.
const ControlRow frontKnobRows[] = {
    { mv::ids::focusStrength, "Strength", { 200.8f, 294.5f, 106.8f, 106.8f }, { 154.1f, 412.2f, 200, 33 } },
    { mv::ids::focusRecovery, "Recovery", { 200.8f, 481.4f, 106.8f, 106.8f }, { 154.1f, 599.2f, 200, 33 } },
    { mv::ids::preDelay, "PreDelay", { 502.4f, 481.4f, 106.8f, 106.8f }, { 455.8f, 599.2f, 200, 33 } },
    { mv::ids::decay, "Decay", { 655.0f, 298.3f, 289.9f, 289.9f }, { 700.0f, 599.2f, 200, 33 } },
    { mv::ids::diffusion, "Diffuse", { 990.8f, 481.4f, 106.8f, 106.8f }, { 944.2f, 599.2f, 200, 33 } },
    { mv::ids::colorAir, "Air", { 1291.8f, 294.5f, 106.8f, 106.8f }, { 1245.2f, 412.2f, 200, 33 } },
    { mv::ids::colorWarmth, "Warmth", { 1291.8f, 481.4f, 106.8f, 106.8f }, { 1245.2f, 599.2f, 200, 33 } },
};

// The sliders' captions are as wide as the knobs' (centred where the artwork
// puts them), so that "-24.0 dB" and its entry fit.
const ControlRow sliderRows[] = {
    { mv::ids::inputGain, "IN", { 189.4f, 707.0f, 290, 30 }, { 236.65f, 745.4f, 200, 33 } },
    { mv::ids::mix, "MIX", { 652.7f, 707.0f, 290, 30 }, { 699.95f, 745.4f, 200, 33 } },
    { mv::ids::outputGain, "OUT", { 1116.1f, 707.0f, 290, 30 }, { 1163.35f, 745.4f, 200, 33 } },
};

// Captions repeat here ("Freq" and "Mult" each appear twice), so a control is identified by its
// parameter ID and not by its caption.
const ControlRow advancedKnobRows[] = {
    { mv::ids::roomSize, "Space Size", { 201.4f, 267.8f, 106.8f, 106.8f }, { 155.1f, 385.8f, 200, 33 } },
    { mv::ids::width, "Space Width", { 201.4f, 481.4f, 106.8f, 106.8f }, { 155.1f, 599.2f, 200, 33 } },
    { mv::ids::dampingHiFreq, "Freq", { 473.8f, 267.8f, 106.8f, 106.8f }, { 427.6f, 385.8f, 200, 33 } },
    { mv::ids::dampingHiMult, "Mult", { 473.8f, 481.4f, 106.8f, 106.8f }, { 427.6f, 599.2f, 200, 33 } },
    { mv::ids::dampingLoFreq, "Freq", { 746.6f, 267.8f, 106.8f, 106.8f }, { 700.0f, 385.8f, 200, 33 } },
    { mv::ids::dampingLoMult, "Mult", { 746.6f, 481.4f, 106.8f, 106.8f }, { 700.0f, 599.2f, 200, 33 } },
    { mv::ids::modRate, "Rate", { 1019.2f, 267.8f, 106.8f, 106.8f }, { 972.4f, 385.8f, 200, 33 } },
    { mv::ids::modDepth, "Depth", { 1019.2f, 481.4f, 106.8f, 106.8f }, { 972.4f, 599.2f, 200, 33 } },
    { mv::ids::eqHiCut, "HiCut", { 1291.8f, 267.8f, 106.8f, 106.8f }, { 1244.9f, 385.8f, 200, 33 } },
    { mv::ids::eqLoCut, "LoCut", { 1291.8f, 481.4f, 106.8f, 106.8f }, { 1244.9f, 599.2f, 200, 33 } },
};

const juce::Rectangle<float> presetMenuBounds { 550.0f, 187.8f, 500.0f, 80.0f };
// These two are already in window coordinates and must not go through toWindow.
const juce::Rectangle<int> pageButtonOnFront { 655, 13, 136, 29 };
const juce::Rectangle<int> pageButtonOnAdvanced { 10, 13, 144, 29 };
constexpr int decayKnobIndex = 3;

// Design coordinates to window coordinates: half size, rounded to nearest even.
juce::Rectangle<int> toWindow (juce::Rectangle<float> design)
{
    // Position and size are rounded separately: x 200.8 and width 106.8 become 100 and 53, which
    // puts the right edge at 153, although 307.6 halved would round to 154. A height of 33 gives
    // 16.5 and so 16.
    return { juce::roundToInt (design.getX() * 0.5f), juce::roundToInt (design.getY() * 0.5f),
             juce::roundToInt (design.getWidth() * 0.5f), juce::roundToInt (design.getHeight() * 0.5f) };
}

// Page 0 is the front page and any other number the advanced one, the same test that setPage and
// updatePageVisibility make.
juce::Image pagePicture (int page)
{
    return page != 0 ? juce::ImageCache::getFromMemory (BinaryData::AdvancedPage_png, BinaryData::AdvancedPage_pngSize)
                     : juce::ImageCache::getFromMemory (BinaryData::FrontPage_png, BinaryData::FrontPage_pngSize);
}
} // namespace

MorvaneAudioProcessorEditor::MorvaneAudioProcessorEditor (MorvaneAudioProcessor& processorToEdit,
                                                          juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (processorToEdit), morvane (processorToEdit), apvts (state)
{
    // Makes resized() return early until the controls have been set up.
    controlsInitialised = false;
    backgroundImage = pagePicture (0);
    // The background takes the clicks that reach no control: its right-click
    // offers the zoom.
    content.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (content);
    initializeControls();
    // Comes last because setSize runs resized(), which has to find the controls ready. The zoom
    // was just read from the settings, so it is not written back.
    setZoomPercent (mv::editorSettings::loadZoomPercent(), false);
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

// Order matters: the font is prepared before the captions copy it, and the page is set once all
// the controls it shows or hides exist.
void MorvaneAudioProcessorEditor::initializeControls()
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSans_400Regular_ttf,
                                                             (size_t) BinaryData::DMSans_400Regular_ttfSize);
    labelFont = juce::Font (typeface);
    labelFont.setHeight (18.0f);
    labelFont.setExtraKerningFactor (0.1f);
    comboLook.setFont (labelFont);

    for (size_t i = 0; i < frontKnobs.size(); ++i)
    {
        const auto& row = frontKnobRows[i];
        setupKnob (frontKnobs[i], frontCaptions[i], frontKnobAttachments[i], row.id, row.caption);
        // setupKnob has just given this knob the small knobs' look, so the large one must be set
        // after it.
        if (i == decayKnobIndex)
            frontKnobs[i].setLookAndFeel (&largeKnobLook);
    }
    for (size_t i = 0; i < advancedKnobs.size(); ++i)
    {
        const auto& row = advancedKnobRows[i];
        setupKnob (advancedKnobs[i], advancedCaptions[i], advancedKnobAttachments[i], row.id, row.caption);
    }
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        const auto& row = sliderRows[i];
        setupHorizontalSlider (sliders[i], sliderCaptions[i], sliderAttachments[i], row.id, row.caption);
    }
    setupPresetMenu();

    content.addAndMakeVisible (pageButton);
    pageButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    pageButton.setAlwaysOnTop (true);

    auto* pageParameter = apvts.getParameter (mv::ids::pageNum);
    // The callback receives the plain value, not the normalised one, and runs when the parameter
    // changes. It is not called for the value the parameter already has, which is why the page is
    // set by hand below.
    pageAttachment = std::make_unique<juce::ParameterAttachment> (
        *pageParameter, [this] (float page) { setPage ((int) page); }, nullptr);
    // getValue is normalised, so it equals the page number only while the parameter runs from 0 to
    // 1: 0.0 is the front page and 1.0 the advanced one.
    currentPage = (int) pageParameter->getValue();
    setPage (currentPage);

    pageButton.onClick = [this, pageParameter]
    {
        // The exclusive-or turns 0 into 1 and 1 into 0. The click does not call setPage itself:
        // writing the parameter does so through the attachment, and the host sees the change as
        // one gesture.
        const int flipped = juce::roundToInt (pageParameter->getValue()) ^ 1;
        pageParameter->beginChangeGesture();
        pageParameter->setValueNotifyingHost (pageParameter->convertTo0to1 ((float) flipped));
        pageParameter->endChangeGesture();
    };

    controlsInitialised = true;
}

void MorvaneAudioProcessorEditor::setupPresetMenu()
{

    // Nine characters, each a short sub-menu of its three sizes: every preset is
    // reachable inside the window. Item IDs are the choice index + 1, in order.
    const auto presetNames = mv::platePresetNameList();
    // The number of names has to be a multiple of presetSizesPerCharacter, or the last sub-menu
    // would get blank items. With three sizes, the groups start at 0, 3, 6 and so on, and the
    // first holds the IDs 1 to 3.
    for (int first = 0; first < presetNames.size(); first += presetSizesPerCharacter)
    {
        juce::PopupMenu sizes;
        // The + 1 is needed because a combo box reserves ID 0 for "nothing selected".
        for (int index = first; index < first + presetSizesPerCharacter; ++index)
            sizes.addItem (index + 1, presetNames[index]);
        // The title is the group's first name without its last two characters, so a size suffix of
        // another length would spoil it.
        verbAlgoBox.getRootMenu()->addSubMenu (presetNames[first].dropLastCharacters (2), sizes);
    }
    verbAlgoBox.setJustificationType (juce::Justification::centred);
    verbAlgoBox.setSelectedId (1, juce::dontSendNotification);
    verbAlgoBox.setLookAndFeel (&comboLook);
    content.addAndMakeVisible (verbAlgoBox);
    // Created after the items, since it selects the parameter's current choice among them, and
    // before onChange is set, so that this first selection does not count as a choice and load the
    // preset over edited values.
    verbAlgoAttachment = std::make_unique<ComboBoxAttachment> (apvts, mv::ids::verbAlgo, verbAlgoBox);

    // Choosing the preset already in use, after edits, loads it again (the
    // attachment ignores a choice that does not change the parameter). This runs
    // after the attachment has handled the choice.
    verbAlgoBox.onChange = [this]
    {
        const int chosen = verbAlgoBox.getSelectedId() - 1;
        if (chosen == morvane.getPresetIndex())
            morvane.choosePreset (chosen);
        showPresetState();
    };

    // The box follows every value a preset writes, to say when the sound is no
    // longer that preset's.
    auto watched = MorvaneAudioProcessor::presetParameterIds();
    watched.emplace_back (mv::ids::verbAlgo);
    // Asynchronous updates are merged while one is pending, so a preset that writes many
    // parameters in a row does not refresh the box for each of them. These attachments send no
    // first update either, hence the direct call to showPresetState below.
    for (const auto& id : watched)
        if (auto* parameter = apvts.getParameter (id))
            presetWatchers.push_back (std::make_unique<juce::ParameterAttachment> (
                *parameter, [this] (float) { triggerAsyncUpdate(); }, nullptr));
    showPresetState();
}

void MorvaneAudioProcessorEditor::showPresetState()
{
    // A choice still on its way to the parameter (or a box the attachment has not
    // moved yet) is left alone; the attachment's update calls this again.
    const int index = morvane.getPresetIndex();
    if (verbAlgoBox.getSelectedId() != index + 1)
        return;

    // Only the text changes: the box keeps the preset selected (and ticked), and
    // choosing it again reads as a change, which loads it again.
    auto text = mv::platePresetNameList()[index];
    if (morvane.presetIsModified())
        text << PresetMenuBox::modifiedMark;
    // The combo box shows its text in a child label. Writing there goes round the box's own
    // setText, which drops the selection when no item has exactly that text.
    for (auto* child : verbAlgoBox.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setText (text, juce::dontSendNotification);
}

void MorvaneAudioProcessorEditor::setupKnob (juce::Slider& slider, juce::Label& label,
                                             std::unique_ptr<SliderAttachment>& attachment,
                                             const juce::String& parameterID, const juce::String& caption)
{
    setupControl (slider, label, attachment, parameterID, caption, true);
}

void MorvaneAudioProcessorEditor::setupHorizontalSlider (juce::Slider& slider, juce::Label& label,
                                                         std::unique_ptr<SliderAttachment>& attachment,
                                                         const juce::String& parameterID, const juce::String& caption)
{
    setupControl (slider, label, attachment, parameterID, caption, false);
}

// Sets up one slider with its caption: look, typed entry, value display and parameter attachment.
// The callbacks keep pointers to the slider and the label, so both must stay at their addresses
// for as long as they can be called.
void MorvaneAudioProcessorEditor::setupControl (juce::Slider& slider, juce::Label& label,
                                                std::unique_ptr<SliderAttachment>& attachment,
                                                const juce::String& parameterID, const juce::String& caption,
                                                bool isKnob)
{
    // The cast gives both branches one pointer type; pointers to two sibling classes do not
    // convert to each other.
    slider.setLookAndFeel (isKnob ? static_cast<juce::LookAndFeel*> (&dotKnobLook) : &horizontalSliderLook);
    slider.setSliderStyle (isKnob ? juce::Slider::RotaryVerticalDrag : juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // findSlider, findValueCaption and findCaption compare this name with a parameter ID, so it
    // must not be changed to something readable.
    slider.setName (parameterID);
    // Both flags are false, so no value bubble appears on dragging or hovering; the caption shows
    // the value instead.
    if (isKnob)
        slider.setPopupDisplayEnabled (false, false, this, 2000);
    content.addAndMakeVisible (slider);

    label.setFont (labelFont);
    label.setJustificationType (juce::Justification::centred);
    // A single or a double click opens the entry. The last argument, false, keeps the typed text
    // when focus is lost, and commitEntry relies on that.
    label.setEditable (true, true, false);
    label.setText (caption, juce::dontSendNotification);
    content.addAndMakeVisible (label);

    // Captions and typed entry read values exactly as hosts do, through the
    // parameter's own text.
    auto* parameter = apvts.getParameter (parameterID);
    // The slider holds plain values while getText expects a normalised one, hence the conversion.
    // The 0 asks for text without a length limit.
    auto textOf = [parameter] (double value)
    {
        return parameter != nullptr ? parameter->getText (parameter->convertTo0to1 ((float) value), 0)
                                    : juce::String (value, 2);
    };

    auto* sliderPtr = &slider;
    auto* labelPtr = &label;
    // Hovering or dragging shows the value; at rest the caption shows the name.
    auto* valueCaption = valueCaptions.emplace_back (std::make_unique<ValueCaption> (slider, label, caption, textOf)).get();
    // The raw pointer stays valid when later controls are added: valueCaptions may move its
    // unique_ptrs as it grows, but not the objects they own.
    slider.onValueChange = [valueCaption] { valueCaption->valueChanged(); };
    slider.onDragEnd = [valueCaption] { valueCaption->dragEnded(); };

    label.onEditorShow = [sliderPtr, labelPtr, textOf]
    {
        if (auto* editor = labelPtr->getCurrentTextEditor())
        {
            // The entry opens on the value's text in place of the caption. The label itself still
            // holds the caption, which is how commitEntry recognises a cancelled entry.
            editor->setText (textOf (sliderPtr->getValue()), false);
            editor->selectAll();
        }
    };
    // parameterID and caption are captured as copies because the references passed in may be to
    // temporary strings, made from the table's text for this one call.
    label.onEditorHide = [this, sliderPtr, labelPtr, parameterID, caption]
    {
        commitEntry (*sliderPtr, *labelPtr, parameterID, caption);
    };

    // Comes after the callbacks because it gives the slider the parameter's range and current
    // value, and a change of value made here should already reach them.
    attachment = std::make_unique<SliderAttachment> (apvts, parameterID, slider);
}

// Turns what was typed into a parameter change. The caption is put back for any text that differs
// from it, whether or not that text proves to be a valid value.
void MorvaneAudioProcessorEditor::commitEntry (juce::Slider& slider, juce::Label& label, const juce::String& parameterID,
                                               const juce::String& caption)
{
    // Return and loss of focus hand the typed text to the label before this runs;
    // Escape leaves the caption there, so an entry that still reads as the caption
    // was cancelled (or never edited) and changes nothing.
    const auto typed = label.getText();
    if (typed == caption)
        return;

    // The label finishes closing its editor first; the window may be gone by then.
    juce::Component::SafePointer<juce::Label> safeLabel (&label);
    juce::MessageManager::callAsync ([safeLabel, caption]
    {
        if (auto* stillThere = safeLabel.getComponent())
            stillThere->setText (caption, juce::dontSendNotification);
    });

    // Text that is not a value of this parameter leaves it as it was, and so does
    // the value's own text left untouched (it is rounded).
    auto* parameter = dynamic_cast<UnitFloatParameter*> (apvts.getParameter (parameterID));
    // If 1.234 is shown as 1.23, for example, opening and closing the entry would otherwise set
    // the parameter to 1.23.
    if (parameter == nullptr || typed == parameter->getText (parameter->convertTo0to1 (parameter->get()), 0))
        return;
    const auto value = parameter->plainValueForText (typed);
    if (! value)
        return;

    // The gesture brackets the write so that the host can record it as one complete edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));
    parameter->endChangeGesture();
    // The parameter already has the value, so the slider moves without notifying; otherwise the
    // attachment would take this as a new change by the user.
    slider.setValue ((double) *value, juce::dontSendNotification);
}

// Brings everything that depends on the page into line with it. It does not write the parameter,
// so the attachment can call it without starting a loop.
void MorvaneAudioProcessorEditor::setPage (int page)
{
    currentPage = page;
    pageButton.setBounds (currentPage != 0 ? pageButtonOnAdvanced : pageButtonOnFront);
    updatePageVisibility();
    backgroundImage = pagePicture (currentPage);
    repaint();
}

// Hidden controls keep their attachments and go on following their parameters, so a page is up to
// date when it is shown again. The page button is left out because both pages show it.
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

void MorvaneAudioProcessorEditor::setZoomPercent (int percent, bool remember)
{
    const auto& choices = mv::editorSettings::zoomChoices;
    // A percentage that is not on the list changes nothing, neither the window nor the saved
    // setting.
    if (std::find (choices.begin(), choices.end(), percent) == choices.end())
        return;
    zoomPercent = percent;
    const float scale = (float) percent / 100.0f;
    // Only the transform carries the zoom: at 150 the scale is 1.5 and the window becomes 1.5
    // times the design size, while the controls inside keep their coordinates.
    content.setTransform (juce::AffineTransform::scale (scale));
    setSize (juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale));
    // The result is not used: if the file cannot be written, the zoom still applies to this
    // window.
    if (remember)
        mv::editorSettings::saveZoomPercent (percent);
}

juce::PopupMenu MorvaneAudioProcessorEditor::createZoomMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&comboLook);
    menu.addSectionHeader ("Zoom");
    // The current zoom is ticked. The menu is shown asynchronously and its choice may arrive after
    // the window has closed, so each item holds a SafePointer and does nothing once the editor is
    // gone.
    for (const int percent : mv::editorSettings::zoomChoices)
        menu.addItem (juce::String (percent) + " %", true, percent == zoomPercent,
                      [safeThis = juce::Component::SafePointer<MorvaneAudioProcessorEditor> (this), percent]
                      {
                          if (auto* editor = safeThis.getComponent())
                              editor->setZoomPercent (percent, true);
                      });
    return menu;
}

void MorvaneAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // isPopupMenu covers the platform's own gesture for a context menu, such as control-click on
    // macOS, as well as the right button.
    if (! event.mods.isPopupMenu())
        return;
    // Inside the plug-in's window and at its zoom, as the preset menu opens (see WhiteComboLAF).
    createZoomMenu().showMenuAsync (juce::PopupMenu::Options()
                                        .withParentComponent (&content)
                                        .withTargetScreenArea ({ event.getScreenX(), event.getScreenY(), 1, 1 })
                                        .withStandardItemHeight (WhiteComboLAF::menuItemHeight));
}

void MorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Gives the window an opaque ground even when the picture could not be loaded.
    g.fillAll (juce::Colours::black);
    // The editor itself is not under the content's transform, so the picture is fitted to the real
    // window size: one 1600 pixels wide in a window of 1200 is scaled by 0.75.
    if (backgroundImage.isValid())
        g.drawImageTransformed (backgroundImage,
                                juce::AffineTransform::scale ((float) getWidth() / (float) backgroundImage.getWidth(),
                                                              (float) getHeight() / (float) backgroundImage.getHeight()));
}

void MorvaneAudioProcessorEditor::resized()
{
    if (! controlsInitialised)
        return;

    // The content keeps its design size at every zoom, so the bounds set below do not depend on
    // the size of the window.
    content.setBounds (0, 0, designWidth, designHeight);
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

// Searches the knobs and sliders of both pages, visible or not. A parameter without one, such as
// the preset choice or the page, gives nullptr, so callers must check.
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

// The pointer returned is still owned by valueCaptions.
ValueCaption* MorvaneAudioProcessorEditor::findValueCaption (const juce::String& parameterID)
{
    for (auto& valueCaption : valueCaptions)
        if (valueCaption->getSlider().getName() == parameterID)
            return valueCaption.get();
    return nullptr;
}

// A label carries no ID of its own, so the matching control is found first and its index gives the
// caption.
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
