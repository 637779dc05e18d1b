#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A control's caption, which opens a text entry on a click or a double-click.
// The entry keeps the whole value selected whichever click opened it, so what is
// typed replaces the value (a plain text box would select one word on the
// double-click's second press).
class CaptionLabel final : public juce::Label
{
protected:
    juce::TextEditor* createEditorComponent() override;
};
