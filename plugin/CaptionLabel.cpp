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
    entry->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    entry->setJustification (getJustificationType());
    copyAllExplicitColoursTo (*entry);
    return entry;
}
