#include "CaptionLabel.h"

namespace
{
class EntryEditor final : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    void mouseDoubleClick (const juce::MouseEvent&) override { selectAll(); }
};
} // namespace

juce::TextEditor* CaptionLabel::createEditorComponent()
{
    auto* entry = new EntryEditor (getName());
    copyAllExplicitColoursTo (*entry);
    // A label gives its entry black text on a transparent ground, which on this dark
    // panel cannot be read: what is typed, and the caret, take the caption's light
    // colour instead.
    const auto ink = findColour (juce::Label::textColourId);
    entry->setColour (juce::TextEditor::textColourId, ink);
    entry->setColour (juce::CaretComponent::caretColourId, ink);
    entry->setColour (juce::TextEditor::highlightColourId, ink.withAlpha (0.35f));
    entry->setColour (juce::TextEditor::highlightedTextColourId, ink);
    // The caption's font is taller than its box; the entry's line fits inside it,
    // centred, so descenders are not cut off.
    const auto captionFont = getLookAndFeel().getLabelFont (*this);
    entry->setIndents (0, 0);
    entry->setBorder ({});
    entry->applyFontToAllText (captionFont.withHeight (juce::jmax (1.0f, juce::jmin (captionFont.getHeight(), (float) getHeight() - 2.0f))));
    entry->setJustification (getJustificationType());
    return entry;
}
