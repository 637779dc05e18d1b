#include "PresetMenuBox.h"

#include <cstring>

juce::PopupMenu PresetMenuBox::menuToShow()
{
    auto menu = *getRootMenu();
    auto shown = getText();
    if (shown.endsWith (modifiedMark))
        shown = shown.dropLastCharacters ((int) std::strlen (modifiedMark));
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (auto& item = items.getItem(); item.itemID != 0)
            item.isTicked = item.text == shown;
    return menu;
}

void PresetMenuBox::showPopup()
{
    auto menu = menuToShow();
    auto& look = getLookAndFeel();
    menu.setLookAndFeel (&look);
    auto* shownText = dynamic_cast<juce::Label*> (getChildComponent (0)); // the box's own text
    if (shownText == nullptr)
        return juce::ComboBox::showPopup();
    // As the framework's box does: a choice, even of the item shown, goes through
    // setSelectedId, which treats a marked text as a change (the preset loads again).
    menu.showMenuAsync (look.getOptionsForComboBoxPopupMenu (*this, *shownText),
                        [safeThis = juce::Component::SafePointer<PresetMenuBox> (this)] (int result)
                        {
                            if (auto* box = safeThis.getComponent())
                            {
                                box->hidePopup();
                                if (result != 0)
                                    box->setSelectedId (result);
                            }
                        });
}
