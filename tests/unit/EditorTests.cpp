/*
 * Exercises the plug-in's editor window against a real processor, with no host involved. The
 * fixture tests change a parameter or operate a control, run the message loop briefly where the
 * effect may arrive later, and then read the other side: parameter value, caption text, page,
 * preset name or window size. Control handlers and mouse callbacks are called directly, so
 * hovering, clicking and typing need no real pointer or keyboard. Further tests render the window
 * into images, measure contrast or difference on the pixels, and leave PNG files in the artefacts
 * folder. The zoom setting lives in a file outside any one processor, so it is the state that can
 * reach from one test into another.
 */
#include "BinaryData.h"
#include "EditorSettings.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// Runs the message loop for 30 ms, so that asynchronous notifications queued by the preceding step
// are delivered before the test reads their result.
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

// GoogleTest builds a new fixture for each test, so parameter changes do not carry over. The
// processor must stay declared before the editor: members are destroyed in reverse order, and the
// editor has to go first.
struct EditorFixture : ::testing::Test
{
    MorvaneAudioProcessor processor;
    // createEditor() hands over ownership through the base type. The cast is unchecked and relies
    // on the processor creating exactly this editor class.
    std::unique_ptr<MorvaneAudioProcessorEditor> editor { static_cast<MorvaneAudioProcessorEditor*> (processor.createEditor()) };

    // Takes the value in the parameter's own units and normalises it, because
    // setValueNotifyingHost expects 0 to 1. It sends no gesture, so it acts like host automation
    // and not like a user's drag. The id must exist, since the looked-up pointer is used at once.
    void setParameter (const char* id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }
    // Reads the parameter in plain units, not normalised: after typing "7k" for eqHiCut this gives
    // 7000.
    float get (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
};

// Counts the gesture brackets a user action sends to the host. The processor keeps a raw pointer
// to its listeners, so each test removes the counter before it goes out of scope.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    int begins = 0, ends = 0;
};

// Controls that are visible on page 0 and hidden on page 1. A control added to the front page
// belongs here, so that the visibility and text-fit tests reach it.
const char* frontIds[] = { "focusStrength", "focusRecovery", "preDelay", "decay", "diffusion", "colorAir",
                           "colorWarmth", "inputGain", "mix", "outputGain" };
// The reverse set, hidden on page 0 and visible on page 1. It must have as many entries as the
// front list, because the text-fit test puts pointers to both arrays into one braced list, which
// needs a single type.
const char* advancedIds[] = { "roomSize", "width", "dampingHiFreq", "dampingHiMult", "dampingLoFreq",
                              "dampingLoMult", "modRate", "modDepth", "eqHiCut", "eqLoCut" };
} // namespace

TEST_F (EditorFixture, OpensAtItsFixedSizeWithEveryControlInPlace)
{
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 400);
    EXPECT_FALSE (editor->isResizable());

    // Bounds are in unzoomed layout units, relative to the parent component, in the order x, y,
    // width, height.
    struct Case { const char* id; juce::Rectangle<int> control, caption; };
    // Each caption is centred under its control to within two units. For decay the control's
    // centre is 328 + 72.5 = 400.5 and the caption's is 350 + 50 = 400; the caption starts 6 units
    // below the control's bottom edge at 294.
    const Case cases[] = {
        { "decay", { 328, 149, 145, 145 }, { 350, 300, 100, 16 } },
        { "focusStrength", { 100, 147, 53, 53 }, { 77, 206, 100, 16 } },
        { "colorWarmth", { 646, 241, 53, 53 }, { 623, 300, 100, 16 } },
        { "mix", { 326, 354, 145, 15 }, { 350, 373, 100, 16 } },
        { "outputGain", { 558, 354, 145, 15 }, { 582, 373, 100, 16 } },
        { "roomSize", { 101, 134, 53, 53 }, { 78, 193, 100, 16 } },
        { "eqLoCut", { 646, 241, 53, 53 }, { 622, 300, 100, 16 } },
        { "dampingLoMult", { 373, 241, 53, 53 }, { 350, 300, 100, 16 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Stops the test on an unknown id, since the next lines dereference the slider.
        ASSERT_NE (editor->findSlider (c.id), nullptr);
        EXPECT_EQ (editor->findSlider (c.id)->getBounds(), c.control);
        EXPECT_EQ (editor->findCaption (c.id)->getBounds(), c.caption);
    }
    EXPECT_EQ (editor->getPresetMenu().getBounds(), juce::Rectangle<int> (275, 94, 250, 40));
    EXPECT_EQ (editor->getPageButton().getBounds(), juce::Rectangle<int> (655, 13, 136, 29));
    EXPECT_EQ (editor->findCaption ("decay")->getText(), "Decay");
    EXPECT_EQ (editor->findCaption ("dampingHiMult")->getText(), "Mult");
}

TEST_F (EditorFixture, PageParameterFlipsVisibilityButtonAndBackground)
{
    // Asks for the slider's own visibility flag, so the result does not depend on the window being
    // on screen.
    auto visible = [this] (const char* id) { return editor->findSlider (id)->isVisible(); };
    for (auto* id : frontIds)
        EXPECT_TRUE (visible (id)) << id;
    for (auto* id : advancedIds)
        EXPECT_FALSE (visible (id)) << id;

    // No message loop runs after this, so the page has to switch inside the parameter notification
    // itself.
    setParameter ("pageNum", 1.0f); // as host automation or a restored state would
    EXPECT_EQ (editor->getCurrentPage(), 1);
    for (auto* id : frontIds)
        EXPECT_FALSE (visible (id)) << id;
    for (auto* id : advancedIds)
        EXPECT_TRUE (visible (id)) << id;
    EXPECT_FALSE (editor->getPresetMenu().isVisible());
    EXPECT_TRUE (editor->getPageButton().isVisible());
    // On the advanced page the button moves from the right edge (x 655) to the left (x 10) and
    // widens from 136 to 144.
    EXPECT_EQ (editor->getPageButton().getBounds(), juce::Rectangle<int> (10, 13, 144, 29));
    // Comparing two juce::Image objects tests whether they share the same pixel data, not whether
    // the pixels look alike. The cache returns one shared image for the same embedded data, so the
    // check passes when the editor's background comes from that cache too.
    const auto advanced = juce::ImageCache::getFromMemory (BinaryData::AdvancedPage_png, BinaryData::AdvancedPage_pngSize);
    EXPECT_EQ (editor->getBackgroundImage(), advanced);

    // A new window opens on the saved page.
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    // The page is held by the processor's parameter, so a second editor starts on page 1 while the
    // first is still open.
    EXPECT_EQ (static_cast<MorvaneAudioProcessorEditor&> (*second).getCurrentPage(), 1);
}

TEST_F (EditorFixture, PageButtonClickIsOneGestureAndFlipsThePage)
{
    GestureCounter gestures;
    processor.addListener (&gestures);
    // Invokes the button's handler directly. The parameter and the page are read straight
    // afterwards, so the handler must finish its work synchronously.
    editor->getPageButton().onClick();
    // Exactly one begin and one end: a host records a click as a single edit only when the
    // brackets are balanced.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (get ("pageNum"), 1.0f);
    EXPECT_EQ (editor->getCurrentPage(), 1);
    editor->getPageButton().onClick();
    EXPECT_EQ (editor->getCurrentPage(), 0);
    // The processor outlives this local counter, so it must be unregistered before the test
    // returns.
    processor.removeListener (&gestures);
}

TEST_F (EditorFixture, PresetMenuAndAlgorithmFollowEachOther)
{
    // Nine plate characters in three sizes each make 27 entries.
    ASSERT_EQ (editor->getPresetMenu().getNumItems(), 27);
    // Menu ids are the algorithm index plus one, because a ComboBox reserves id 0 for "nothing
    // selected". Id 17 therefore sets verbAlgo to 16, and verbAlgo 0 below selects id 1, "Classic
    // Plate S".
    editor->getPresetMenu().setSelectedId (17); // "Drum Plate M"
    // setSelectedId notifies asynchronously by default, so the parameter changes only once the
    // message loop has run.
    pump();
    EXPECT_EQ (get ("verbAlgo"), 16.0f);
    setParameter ("verbAlgo", 0.0f);
    pump();
    EXPECT_EQ (editor->getPresetMenu().getText(), "Classic Plate S");
}

namespace
{
// Relative luminance of an sRGB colour, from 0 for black to 1 for white: each channel is made
// linear, then weighted by how bright it appears. Alpha is ignored, so a translucent colour must
// be blended onto its background first.
double luminance (juce::Colour c)
{
    auto channel = [] (float v) { return v <= 0.03928f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel (c.getFloatRed()) + 0.7152 * channel (c.getFloatGreen()) + 0.0722 * channel (c.getFloatBlue());
}

// Contrast ratio of two colours in either order. Equal colours give 1, and black against white
// gives 1.05 / 0.05 = 21.
double contrast (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}
} // namespace

// Nine characters of three sizes each: short enough to sit inside the window, the
// current preset ticked, the highlighted entry readable.
TEST_F (EditorFixture, PresetMenuFitsTheWindowAndReadsWell)
{
    auto& box = editor->getPresetMenu();
    box.setSelectedId (23); // "Guitar Plate L"
    auto* root = box.getRootMenu();
    int characters = 0, ticked = 0;
    // Without the recursive flag the iterator visits only the top level, so this counts characters
    // and not presets.
    for (juce::PopupMenu::MenuItemIterator items (*root); items.next();)
    {
        auto& item = items.getItem();
        ASSERT_NE (item.subMenu, nullptr) << item.text;
        EXPECT_EQ (item.subMenu->getNumItems(), 3);
        ++characters;
    }
    EXPECT_EQ (characters, 9);
    // The box's first child is its text label, which the look-and-feel needs to build the same
    // options the box uses when it opens its menu.
    const auto options = box.getLookAndFeel().getOptionsForComboBoxPopupMenu (box, *dynamic_cast<juce::Label*> (box.getChildComponent (0)));
    // The tenth row is slack for the menu's borders. The box ends at 94 + 40 = 134, leaving 266
    // units below it, so a row may be at most 26 units high: ten rows take 260, while 27 would
    // need 270.
    EXPECT_LT ((characters + 1) * options.getStandardItemHeight(), editor->getHeight() - box.getBottom());

    // The box ticks the current preset when it opens its menu.
    juce::PopupMenu::MenuItemIterator all (*root, true);
    // Walks the submenus as well and counts entries whose id equals the selected one. A missing id
    // would give 0 and a duplicated one 2, and either would spoil the single tick.
    while (all.next())
        if (all.getItem().itemID == box.getSelectedId())
            ++ticked;
    EXPECT_EQ (ticked, 1);

    // The menu opens as a child of the editor, inside the plug-in's window: a menu
    // window of its own leaves its picture behind on X servers without a compositor.
    EXPECT_EQ (options.getParentComponent(), box.getParentComponent());
    EXPECT_TRUE (editor->isParentOf (box.getParentComponent()));

    auto& look = box.getLookAndFeel();
    const auto highlight = look.findColour (juce::PopupMenu::highlightedBackgroundColourId)
                               .overlaidWith (juce::Colours::transparentBlack);
    const auto background = look.findColour (juce::PopupMenu::backgroundColourId);
    // The highlight may be translucent, so it is laid over the menu background before measuring.
    // 4.5 is the usual accessibility minimum for normal-sized text.
    EXPECT_GE (contrast (look.findColour (juce::PopupMenu::highlightedTextColourId), background.overlaidWith (highlight)), 4.5);
    EXPECT_GE (contrast (look.findColour (juce::PopupMenu::textColourId), background), 4.5);
}

// A pointer event on a control, as the mouse delivers it.
juce::MouseEvent pointerOn (juce::Component& component)
{
    // No button is held and the click count is zero, so the event describes a resting pointer and
    // not a press.
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
             &component, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false };
}

TEST_F (EditorFixture, CaptionsShowValuesWhileHoveredOrDragged)
{
    setParameter ("mix", 35.0f); // automation, nobody pointing: the caption stays
    pump();
    // The slider follows the automation even though the caption keeps showing the name.
    EXPECT_EQ (editor->findSlider ("mix")->getValue(), 35.0);
    EXPECT_EQ (editor->findCaption ("mix")->getText(), "MIX");

    // Resting the pointer on a control reads its value, and follows automation.
    auto* decay = editor->findSlider ("decay");
    auto* valueCaption = editor->findValueCaption ("decay");
    ASSERT_NE (valueCaption, nullptr);
    setParameter ("decay", 2.5f);
    pump();
    // The handler is called directly with the slider as the event's component, and the caption
    // must change at once, without a message loop.
    valueCaption->mouseEnter (pointerOn (*decay));
    EXPECT_EQ (editor->findCaption ("decay")->getText(), "2.50 s");
    setParameter ("decay", 3.0f);
    // The value changes while the pointer still rests on the control, so the caption has to be
    // refreshed by the parameter change and not by another mouse event.
    pump();
    EXPECT_EQ (editor->findCaption ("decay")->getText(), "3.00 s");
    valueCaption->mouseExit (pointerOn (*decay));
    EXPECT_EQ (editor->findCaption ("decay")->getText(), "Decay");

    // The end of a drag away from the control brings the name back.
    editor->findCaption ("decay")->setText ("2.50 s", juce::dontSendNotification);
    // The value text was put into the caption by hand, to stand for a drag that ended off the
    // control. The handler must restore the name even though no mouseExit comes.
    decay->onDragEnd();
    EXPECT_EQ (editor->findCaption ("decay")->getText(), "Decay");
}

TEST_F (EditorFixture, TypedEntryCommitsWhatWasTypedAndNonsenseOrEscapeChangesNothing)
{
    // A gesture count of 0 means the entry was refused: the value stays at start and the host
    // hears nothing.
    struct Case { const char* id; float start; const char* typed; float expected; int gestures; };
    // Accepted text may carry a unit or multiplier: "6000 ms" becomes 6 for decay and "7k" becomes
    // 7000. Out-of-range numbers are clamped, so 9 becomes 5 for modRate. Text that is not one
    // plain number, such as "1.2.3" or "2,5", is refused whole and not read up to the odd
    // character.
    const Case cases[] = {
        { "modRate", 0.8f, "9", 5.0f, 1 },              { "decay", 2.0f, "1.2.3", 2.0f, 0 },
        { "focusRecovery", 300.0f, "abc", 300.0f, 0 },  { "dampingLoFreq", 100.0f, "250", 250.0f, 1 },
        { "inputGain", 3.0f, "-3.5 dB", -3.5f, 1 },     { "mix", 50.0f, "2,5", 50.0f, 0 },
        { "decay", 2.0f, "6000 ms", 6.0f, 1 },          { "eqHiCut", 12000.0f, "7k", 7000.0f, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + c.typed);
        setParameter (c.id, c.start);
        pump();
        auto* caption = editor->findCaption (c.id);
        // Remembered so that the end of the loop can check that the caption shows its name again
        // and not the typed text.
        const auto captionText = caption->getText();
        // The label creates its text editor here, so getCurrentTextEditor() returns one only
        // between this call and the end of the entry.
        caption->showEditor();
        auto* entry = caption->getCurrentTextEditor();
        ASSERT_NE (entry, nullptr);
        if (std::string (c.id) == "modRate")
        {
            EXPECT_EQ (entry->getText(), "0.80 Hz");
            // "0.80 Hz" has seven characters, so the range 0 to 7 means that everything is
            // selected and the first key typed replaces it.
            EXPECT_EQ (entry->getHighlightedRegion(), juce::Range<int> (0, 7));
        }

        // Attached only after the starting value is set, so that it counts nothing but what the
        // typed entry causes.
        GestureCounter gestures;
        processor.addListener (&gestures);
        // The false argument suppresses the text-change message, so the value can only be
        // committed by the return key that follows.
        entry->setText (c.typed, false);
        entry->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pump();
        processor.removeListener (&gestures);
        // The value passes through the normalised 0 to 1 range and back, so it is compared with a
        // small tolerance.
        EXPECT_NEAR (get (c.id), c.expected, 1.0e-3f);
        EXPECT_NEAR ((float) editor->findSlider (c.id)->getValue(), c.expected, 1.0e-3f);
        EXPECT_EQ (gestures.begins, c.gestures);
        EXPECT_EQ (gestures.ends, c.gestures);
        EXPECT_EQ (caption->getText(), captionText);
    }

    setParameter ("decay", 3.0f);
    pump();
    auto* caption = editor->findCaption ("decay");
    caption->showEditor();
    auto* entry = caption->getCurrentTextEditor();
    ASSERT_NE (entry, nullptr);
    entry->setText ("7", false);
    // Escape must drop the typed 7 and leave both parameter and slider at 3.
    entry->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pump();
    EXPECT_FLOAT_EQ (get ("decay"), 3.0f);
    EXPECT_EQ (editor->findSlider ("decay")->getValue(), 3.0);
    EXPECT_EQ (caption->getText(), "Decay");

    // Opening the entry and leaving it untouched does not round the value to its text.
    setParameter ("decay", 3.004f);
    pump();
    caption->showEditor();
    ASSERT_NE (caption->getCurrentTextEditor(), nullptr);
    caption->getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    // The entry shows two decimals, so committing its text would turn 3.004 into 3.00. The
    // tolerance is far below that 0.004 difference and would expose it.
    EXPECT_NEAR (get ("decay"), 3.004f, 1.0e-6f);
}

namespace
{
// Left-button event at the centre of the component. The same point is passed as the current and
// the press position, so the event does not look like a drag; clicks is 2 for the second press of
// a double-click.
juce::MouseEvent clickOn (juce::Component& component, int clicks)
{
    const juce::Point<float> inside (component.getWidth() * 0.5f, component.getHeight() * 0.5f);
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), inside, juce::ModifierKeys::leftButtonModifier,
             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, inside, now, clicks, false };
}
} // namespace

// The first press opens the entry with everything selected; the second press of
// a double-click lands in the entry and must not narrow the selection to a word.
TEST_F (EditorFixture, ClickAndDoubleClickBothOpenTheEntryReadyToReplaceTheValue)
{
    for (const int clicks : { 1, 2 })
    {
        SCOPED_TRACE (clicks);
        // Resets the value the previous round changed to 6, so that both rounds start from the
        // same text.
        setParameter ("decay", 3.5f);
        pump();
        auto* caption = editor->findCaption ("decay");
        caption->showEditor(); // what the first release does on a caption on screen
        auto* entry = caption->getCurrentTextEditor();
        ASSERT_NE (entry, nullptr);
        if (clicks == 2)
        {
            // The order a real second press produces: down, double-click, up. A TextEditor selects
            // a word on double-click by default, which would replace only part of the value below.
            entry->mouseDown (clickOn (*entry, 2));
            entry->mouseDoubleClick (clickOn (*entry, 2));
            entry->mouseUp (clickOn (*entry, 2));
        }
        EXPECT_EQ (entry->getHighlightedRegion(), juce::Range<int> (0, entry->getTotalNumChars()));
        // Inserting replaces the selection, so the text is exactly "6" only if everything was
        // selected.
        entry->insertTextAtCaret ("6");
        EXPECT_EQ (entry->getText(), "6");
        entry->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pump();
        EXPECT_FLOAT_EQ (get ("decay"), 6.0f);
    }
}

// Captions and their entries show the whole of every value a control can take.
TEST_F (EditorFixture, EveryCaptionAndEntryFitsTheLongestValueOfItsControl)
{
    // The list holds pointers to whole arrays, which keeps their length for the inner loop. It
    // compiles only while both arrays have the same number of entries.
    for (const auto* ids : { &frontIds, &advancedIds })
    {
        for (const auto* id : *ids)
        {
            SCOPED_TRACE (id);
            auto* caption = editor->findCaption (id);
            auto* parameter = processor.apvts.getParameter (id);
            const auto font = caption->getFont();
            float widest = 0.0f;
            juce::String widestText;
            // Samples 401 evenly spaced normalised positions, both ends included. The widest text
            // may lie in the middle of a range, where a value can have more digits or another unit
            // than at its ends.
            for (int step = 0; step <= 400; ++step)
            {
                const auto text = parameter->getText ((float) step / 400.0f, 0);
                if (font.getStringWidthFloat (text) > widest)
                    widest = font.getStringWidthFloat (text), widestText = text;
            }
            const auto border = caption->getBorderSize();
            // The text has only the caption's width less its left and right borders, so the
            // borders are taken off before comparing.
            EXPECT_LE (widest, (float) (caption->getWidth() - border.getLeftAndRight())) << widestText;

            caption->showEditor();
            auto* entry = caption->getCurrentTextEditor();
            ASSERT_NE (entry, nullptr);
            // Text wider than its box scrolls: with the caret at the end, the
            // first character would then be out of sight.
            entry->setText (widestText, false);
            entry->moveCaretToEnd();
            // Asks which character lies one pixel inside the left edge of the text area, at half
            // height. Index 0 means the text has not scrolled.
            const int firstVisible = entry->getTextIndexAt (entry->getBorder().getLeft() + entry->getLeftIndent() + 1,
                                                            entry->getHeight() / 2);
            EXPECT_EQ (firstVisible, 0) << widestText;
            // Escape closes the entry without committing the sample text, so the parameter stays
            // as it was.
            entry->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
    }
}

TEST_F (EditorFixture, PresetBoxUsesTheCaptionFontAndMarksEditedSettings)
{
    auto& box = editor->getPresetMenu();
    EXPECT_EQ (box.getLookAndFeel().getComboBoxFont (box).getTypefaceName(), "DM Sans");
    EXPECT_EQ (box.getLookAndFeel().getPopupMenuFont().getTypefaceName(), "DM Sans");

    box.setSelectedId (9); // "Dark Plate L"
    pump();
    EXPECT_EQ (box.getText(), "Dark Plate L");
    // Read from the loaded preset instead of written as a number, so the test holds if the
    // preset's decay is retuned.
    const float presetDecay = get ("decay");

    setParameter ("decay", presetDecay + 1.0f); // an edit, from the editor or the host
    pump();
    EXPECT_EQ (box.getText(), "Dark Plate L *");
    // The menu still ticks the preset in use, and only it.
    juce::StringArray ticked;
    // Kept in a local variable because the iterator refers to the menu while it walks it.
    const auto menu = box.menuToShow();
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (items.getItem().isTicked)
            ticked.add (items.getItem().text);
    // The menu entry keeps its plain name; the star belongs only to the text in the box.
    EXPECT_EQ (ticked.joinIntoString (","), "Dark Plate L");
    setParameter ("colorAir", 50.0f); // not a preset value: no change of state
    pump();
    EXPECT_EQ (box.getText(), "Dark Plate L *");

    box.setSelectedId (9); // the same preset again loads it again
    pump();
    // Selecting the preset already in use must still reload it, which undoes the +1 edit and
    // removes the star.
    EXPECT_FLOAT_EQ (get ("decay"), presetDecay);
    EXPECT_EQ (box.getText(), "Dark Plate L");

    setParameter ("roomSize", 90.0f);
    pump();
    box.setSelectedId (2); // another preset clears the mark
    pump();
    EXPECT_EQ (box.getText(), "Classic Plate M");
}

TEST_F (EditorFixture, PendingCaptionRestoreSurvivesAClosedWindow)
{
    auto* caption = editor->findCaption ("mix");
    caption->showEditor();
    caption->getCurrentTextEditor()->setText ("40", false);
    caption->getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // One millisecond lets the loop start on what the return key queued without necessarily
    // finishing it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    editor.reset(); // closes the window while the restore may still be queued
    // Delivers whatever is still queued now that the editor is gone. A callback holding a plain
    // pointer to the caption or editor would touch freed memory here.
    pump();
    // The typed value was committed before the window closed and must not be lost with it.
    EXPECT_FLOAT_EQ (get ("mix"), 40.0f);
}

TEST (EditorResources, PicturesAreOpaqueAndTheFontIsDMSans)
{
    for (auto [data, size] : { std::pair { BinaryData::FrontPage_png, BinaryData::FrontPage_pngSize },
                               std::pair { BinaryData::AdvancedPage_png, BinaryData::AdvancedPage_pngSize } })
    {
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid());
        // The pictures are twice the 800 by 400 layout in each direction, which gives one picture
        // pixel per window pixel at 200 % zoom.
        EXPECT_EQ (image.getWidth(), 1600);
        EXPECT_EQ (image.getHeight(), 800);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        bool opaque = true;
        // Both loop conditions test the flag, so the scan stops at the first pixel that is not
        // fully opaque.
        for (int y = 0; y < 800 && opaque; ++y)
            for (int x = 0; x < 1600 && opaque; ++x)
                opaque = pixels.getPixelColour (x, y).getAlpha() == 255;
        EXPECT_TRUE (opaque);
    }
    // Builds the typeface from the embedded font data, so the result does not depend on fonts
    // installed on the machine.
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSans_400Regular_ttf,
                                                             (size_t) BinaryData::DMSans_400Regular_ttfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "DM Sans");
    EXPECT_EQ (typeface->getStyle(), "Regular");
}

// Has no expectations of its own: it passes by running to the end. Each round creates an editor,
// switches the page, paints once and destroys the editor, while the same processor lives on.
TEST (EditorLifecycle, OpeningAndClosingManyTimesIsClean)
{
    MorvaneAudioProcessor processor;
    for (int i = 0; i < 30; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        // This call takes a normalised value; 0 and 1 are the two ends of the range and so select
        // the front and the advanced page in turn.
        processor.apvts.getParameter ("pageNum")->setValueNotifyingHost ((float) (i % 2));
        juce::Image snapshot (juce::Image::ARGB, 800, 400, true);
        juce::Graphics g (snapshot);
        // Paints into an image, so the drawing code runs without a window on screen.
        editor->paintEntireComponent (g, false);
    }
}

namespace
{
// Saves what the component draws as a PNG. The function returns void because ASSERT_TRUE leaves it
// with a plain return; a failure there ends only this helper, and the calling test goes on.
void writeSnapshot (juce::Component& component, const juce::String& name)
{
    const juce::File folder (MORVANE_TEST_ARTEFACTS);
    folder.createDirectory();
    const auto snapshot = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    const auto file = folder.getChildFile (name);
    // A FileOutputStream on an existing file appends to it, so the picture of an earlier run has
    // to be removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (snapshot, out));
    // The picture shows through: the window is not just the black fill.
    EXPECT_NE (snapshot.getPixelAt (400, 30), juce::Colours::black);
}
} // namespace

TEST (EditorSnapshots, PagesAndAHoveredControlAreWrittenForPeopleToLookAt)
{
    MorvaneAudioProcessor processor;
    std::unique_ptr<MorvaneAudioProcessorEditor> editor (static_cast<MorvaneAudioProcessorEditor*> (processor.createEditor()));
    for (int page = 0; page < 2; ++page)
    {
        processor.apvts.getParameter ("pageNum")->setValueNotifyingHost ((float) page);
        writeSnapshot (*editor, page == 0 ? "editor-front.png" : "editor-advanced.png");
    }
    // Back to the front page, because decay is visible only there.
    processor.apvts.getParameter ("pageNum")->setValueNotifyingHost (0.0f);
    editor->findValueCaption ("decay")->mouseEnter (pointerOn (*editor->findSlider ("decay")));
    writeSnapshot (*editor, "editor-front-hovered-decay.png");
    // Puts the name back into the caption, so that the hovered value does not show up in the menu
    // picture below.
    editor->findValueCaption ("decay")->mouseExit (pointerOn (*editor->findSlider ("decay")));

    // The open preset menu, drawn by the box's look-and-feel where it opens (a
    // popup needs a display to open at all, which this snapshot does without).
    auto& box = editor->getPresetMenu();
    // Ids run in threes per character, so (8 - 1) / 3 = 2 in whole numbers: the third row, the one
    // drawn highlighted in the loop below.
    box.setSelectedId (8); // "Dark Plate M": its character is highlighted
    auto& look = box.getLookAndFeel();
    const int rowHeight = look.getOptionsForComboBoxPopupMenu (box, *dynamic_cast<juce::Label*> (box.getChildComponent (0)))
                              .getStandardItemHeight();
    auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    {
        // The inner block ends the drawing context before the picture is encoded.
        juce::Graphics g (picture);
        // Nine rows plus 8 units of padding, placed directly under the box. The rows start at y =
        // 4, which leaves 4 units above and 4 below.
        const juce::Rectangle<int> area (box.getX(), box.getBottom(), box.getWidth(), rowHeight * 9 + 8);
        // Moves the origin to the menu's corner, because the look-and-feel draws in the menu's own
        // coordinates; the clip on the next line keeps it inside the menu.
        g.setOrigin (area.getPosition());
        g.reduceClipRegion (0, 0, area.getWidth(), area.getHeight());
        look.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());
        int row = 0;
        for (juce::PopupMenu::MenuItemIterator items (*box.getRootMenu()); items.next(); ++row)
        {
            const auto& item = items.getItem();
            look.drawPopupMenuItem (g, { 0, 4 + row * rowHeight, area.getWidth(), rowHeight }, false, true, row == 2,
                                    false, true, item.text, {}, nullptr, nullptr);
        }
    }
    const juce::File file = juce::File (MORVANE_TEST_ARTEFACTS).getChildFile ("editor-front-preset-menu.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
}

TEST_F (EditorFixture, ZoomScalesTheWholeWindowAndIsRememberedOnThisMachine)
{
    juce::StringArray offered;
    juce::String ticked;
    auto menu = editor->createZoomMenu();
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        // The header is an item of the menu too and would otherwise appear among the zoom choices.
        if (item.isSectionHeader)
            continue;
        offered.add (item.text);
        if (item.isTicked)
            ticked = item.text;
    }
    EXPECT_EQ (offered.joinIntoString (","), "75 %,100 %,125 %,150 %,175 %,200 %");
    // Holds only if no other zoom was saved when the fixture built its editor.
    EXPECT_EQ (ticked, "100 %");

    struct Case { int percent, width, height; };
    for (const auto& c : { Case { 75, 600, 300 }, Case { 125, 1000, 500 }, Case { 200, 1600, 800 }, Case { 100, 800, 400 } })
    {
        SCOPED_TRACE (c.percent);
        editor->setZoomPercent (c.percent, false);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        // Controls keep their layout and grow with the window.
        auto* decay = editor->findSlider ("decay");
        // The slider's bounds are relative to its parent, so zooming must not change them; the
        // scaling lies in the transform above it.
        EXPECT_EQ (decay->getBounds(), juce::Rectangle<int> (328, 149, 145, 145));
        // Converts to window pixels through that transform, in floats to avoid rounding: at 75 %
        // decay starts at 328 * 0.75 = 246 and is 145 * 0.75 = 108.75 wide.
        const auto onWindow = editor->getLocalArea (decay, decay->getLocalBounds().toFloat());
        EXPECT_NEAR (onWindow.getX(), 328.0f * (float) c.percent / 100.0f, 0.01f);
        EXPECT_NEAR (onWindow.getWidth(), 145.0f * (float) c.percent / 100.0f, 0.01f);
    }

    // With true the choice outlives this editor: the next one opens at 150 %, which is 1200 by
    // 600.
    editor->setZoomPercent (150, true);
    {
        std::unique_ptr<juce::AudioProcessorEditor> next (processor.createEditor());
        EXPECT_EQ (next->getWidth(), 1200);
        EXPECT_EQ (next->getHeight(), 600);
    }
    editor->setZoomPercent (90, true); // not a choice: nothing changes
    EXPECT_EQ (editor->getZoomPercent(), 150);

    // A damaged or foreign settings file is ignored.
    const auto file = mv::editorSettings::settingsFile();
    // Four ways to be unusable: not XML at all, a zoom that is not offered, a number with a
    // trailing letter, and the wrong root element. The last two contain 150, so a lenient reader
    // would open at 1200 instead of 800.
    for (const char* damaged : { "\x01\x02garbage", "<MorvaneEditor zoom=\"9999\"/>", "<MorvaneEditor zoom=\"150x\"/>",
                                 "<Other zoom=\"150\"/>" })
    {
        SCOPED_TRACE (damaged);
        // Replaces the whole file, including the 150 saved above, so each round sees only its own
        // damaged content.
        ASSERT_TRUE (file.replaceWithText (damaged));
        std::unique_ptr<juce::AudioProcessorEditor> next (processor.createEditor());
        EXPECT_EQ (next->getWidth(), 800);
    }
    // Removes the saved setting, so that editors created later start at the default 100 % again.
    file.deleteFile();
}

namespace
{
// Saves and returns the window's picture at the given zoom, in real window pixels. The editor is
// left at that zoom, so a caller that needs another has to set it.
juce::Image snapshotAtZoom (MorvaneAudioProcessorEditor& editor, int percent)
{
    editor.setZoomPercent (percent, false);
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto file = juce::File (MORVANE_TEST_ARTEFACTS).getChildFile ("editor-zoom-" + juce::String (percent) + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    // EXPECT is needed here because ASSERT cannot be used in a function that returns a value. The
    // && skips writing when the file could not be opened.
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out));
    return picture;
}

// Mean difference of two pictures of one size, 0 to 255 per channel.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // Both pictures must have the same, non-zero size, as the loops and the division use only the
    // first one's. Identical pictures give 0, and black against white gives 255.
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}
} // namespace

// Each zoom is the same picture, larger: scaled back down, it matches the 100 % one.
TEST (EditorSnapshots, ZoomedWindowsAreTheSamePictureLarger)
{
    MorvaneAudioProcessor processor;
    std::unique_ptr<MorvaneAudioProcessorEditor> editor (static_cast<MorvaneAudioProcessorEditor*> (processor.createEditor()));
    const auto reference = snapshotAtZoom (*editor, 100);
    for (const int percent : { 150, 200 })
    {
        SCOPED_TRACE (percent);
        const auto zoomed = snapshotAtZoom (*editor, percent);
        // Multiplying before dividing keeps the integer result exact: 800 * 150 / 100 = 1200,
        // while 150 / 100 alone would round to 1.
        EXPECT_EQ (zoomed.getWidth(), 800 * percent / 100);
        EXPECT_EQ (zoomed.getHeight(), 400 * percent / 100);
        const auto scaledBack = zoomed.rescaled (800, 400, juce::Graphics::highResamplingQuality);
        // Text and edges are rendered anew at each size, so the pictures cannot match exactly. The
        // limit of 6 out of 255 is about 2.4 % on average.
        EXPECT_LT (meanDifference (scaledBack, reference), 6.0);
    }
}

// What is typed into a caption's entry reads against the panel at every zoom, and
// sits inside its box with room for descenders.
TEST_F (EditorFixture, TypedTextIsReadableAndCentredAtEveryZoom)
{
    for (const int percent : { 75, 100, 200 })
    {
        SCOPED_TRACE (percent);
        editor->setZoomPercent (percent, false);
        auto* caption = editor->findCaption ("decay");
        caption->showEditor();
        auto* entry = caption->getCurrentTextEditor();
        ASSERT_NE (entry, nullptr);
        // Empties the box, so that only the sample inserted next is measured.
        entry->setText ({}, false);
        entry->insertTextAtCaret ("gjq 8.8"); // as typed, descenders included

        const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        {
            const auto file = juce::File (MORVANE_TEST_ARTEFACTS).getChildFile ("editor-entry-typing-" + juce::String (percent) + ".png");
            file.getParentDirectory().createDirectory();
            file.deleteFile();
            juce::FileOutputStream out (file);
            EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out));
        }
        // The entry's area in window pixels, widened to whole numbers and clipped to the picture
        // so that the pixel reads stay inside it.
        const auto area = editor->getLocalArea (entry, entry->getLocalBounds()).getSmallestIntegerContainer()
                              .getIntersection (picture.getBounds());
        // The panel is the most common colour in the box; the text must stand out from it.
        std::map<juce::uint32, int> counts;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ++counts[picture.getPixelAt (x, y).getARGB()];
        // Works because the glyphs cover less of the box than the panel does. The map must not be
        // empty, so the entry has to lie at least partly inside the picture.
        const auto panel = juce::Colour (std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first);
        double strongest = 1.0;
        // Takes the strongest contrast and not an average, because smoothed glyph edges blend into
        // the panel and only the core of a stroke has the full text colour.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                strongest = std::max (strongest, contrast (picture.getPixelAt (x, y), panel));
        EXPECT_GE (strongest, 4.5);

        // The glyphs, descenders included, lie inside the box, about as far from its
        // top as from its bottom.
        const auto text = entry->getTextBounds ({ 0, entry->getTotalNumChars() }).getBounds();
        // Measured in the entry's own units, so the allowed difference of 2 means the same at
        // every zoom.
        const int above = text.getY(), below = entry->getHeight() - text.getBottom();
        EXPECT_GE (above, 0);
        EXPECT_GE (below, 0);
        EXPECT_LE (std::abs (above - below), 2);
        // True discards the sample text instead of committing it as a decay value.
        caption->hideEditor (true);
    }
    editor->setZoomPercent (100, false);
}

namespace
{
// Opens a menu as the editor does and returns the component that shows it (a new
// child of the zoomed content), or nullptr.
template <typename Open>
juce::Component* openedMenu (juce::Component& content, Open&& open)
{
    // The children present before the menu opens; whichever one is not in this list afterwards is
    // the menu.
    std::vector<juce::Component*> before (content.getChildren().begin(), content.getChildren().end());
    // Looked at at once: a menu opens synchronously, and one in a window that has no
    // focus (as in a test) closes itself soon after.
    open();
    for (auto* child : content.getChildren())
        if (std::find (before.begin(), before.end(), child) == before.end())
            return child;
    return nullptr;
}
} // namespace

// The preset menu and the zoom menu are drawn at the window's zoom and stay inside
// the window: at 75 % they are not wider than it, at 200 % their rows are twice as tall.
TEST_F (EditorFixture, MenusFollowTheZoomAndStayInsideTheWindow)
{
    // A menu places itself on a screen: without a display there is none to open.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";
    auto& box = editor->getPresetMenu();
    // The component that carries the zoom. Menus open as its children and so inherit its scale.
    auto* content = box.getParentComponent();
    for (const int percent : { 75, 200 })
    {
        SCOPED_TRACE (percent);
        editor->setZoomPercent (percent, false);
        const float scale = (float) percent / 100.0f;
        for (const bool presets : { true, false })
        {
            SCOPED_TRACE (presets ? "presets" : "zoom");
            auto* menu = openedMenu (*content, [&] {
                if (presets)
                    box.showPopup();
                else
                {
                    // A right-click near the window's right edge, where the menu must not spill out.
                    const juce::Point<float> at (760.0f * scale, 60.0f * scale);
                    // The click point is in window pixels and therefore scales with the zoom:
                    // (570, 45) in a window 600 wide at 75 %, and (1520, 120) in one 1600 wide at
                    // 200 %.
                    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::popupMenuClickModifier);
                    editor->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), at, right, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         editor.get(), editor.get(), juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false });
                }
            });
            ASSERT_NE (menu, nullptr);
            // Converts the menu's bounds from content units to window pixels. The half pixel
            // allowed on each side below absorbs rounding in that conversion.
            const auto onWindow = editor->getLocalArea (content, menu->getBounds().toFloat());
            EXPECT_GE (onWindow.getX(), -0.5f);
            EXPECT_GE (onWindow.getY(), -0.5f);
            EXPECT_LE (onWindow.getRight(), (float) editor->getWidth() + 0.5f);
            EXPECT_LE (onWindow.getBottom(), (float) editor->getHeight() + 0.5f);
            // Drawn in the content's units: the zoom scales it, rows and text alike.
            EXPECT_NEAR (onWindow.getWidth() / (float) menu->getWidth(), scale, 0.01f);
            const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            const auto file = juce::File (MORVANE_TEST_ARTEFACTS)
                                  .getChildFile (juce::String ("editor-menu-") + (presets ? "presets-" : "zoom-") + juce::String (percent) + ".png");
            file.deleteFile();
            juce::FileOutputStream out (file);
            EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out));
            // Gone before the next one opens (a menu closes on the message loop).
            juce::Component::SafePointer<juce::Component> closing (menu);
            juce::PopupMenu::dismissAllActiveMenus();
            // Waits up to 20 turns of 30 ms, about 600 ms, and stops as soon as the menu is
            // deleted, which clears the safe pointer.
            for (int turn = 0; turn < 20 && closing != nullptr; ++turn)
                pump();
            EXPECT_EQ (closing, nullptr);
        }
    }
    editor->setZoomPercent (100, false);
}
