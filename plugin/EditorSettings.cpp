/*
 * Keeps the editor's zoom in a small XML file between windows. Loading tests the file's size, its
 * root tag and the attribute's text in turn and returns the default at the first that fails.
 * Saving accepts the same zoom choices as loading, so a value it writes can be read back.
 */
#include "EditorSettings.h"

#include <algorithm>

namespace mv::editorSettings
{
namespace
{
constexpr const char* rootTag = "MorvaneEditor";
constexpr const char* zoomAttribute = "zoom";
// Far more than a real settings file holds: anything bigger is not ours.
constexpr juce::int64 largestSettingsFile = 16 * 1024;

bool isZoomChoice (int percent)
{
    return std::find (zoomChoices.begin(), zoomChoices.end(), percent) != zoomChoices.end();
}
} // namespace

juce::File settingsFile()
{
    // JUCE's own configuration folder ignores XDG_CONFIG_HOME.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset variable reads as empty, which is not an absolute path, so ~/.config is used then,
    // as it is for a relative path.
    const auto folder = juce::File::isAbsolutePath (configHome) ? juce::File (configHome) : juce::File ("~/.config");
    return folder.getChildFile ("Morvane").getChildFile ("editor.xml");
}

int loadZoomPercent()
{
    const auto file = settingsFile();
    if (! file.existsAsFile() || file.getSize() > largestSettingsFile)
        return defaultZoomPercent;

    const auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return defaultZoomPercent;

    const auto text = xml->getStringAttribute (zoomAttribute).trim();
    // The three-character limit keeps getIntValue within range: 1000 stops here, while 110 passes
    // and is refused by isZoomChoice.
    if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 3)
        return defaultZoomPercent;
    const int percent = text.getIntValue();
    return isZoomChoice (percent) ? percent : defaultZoomPercent;
}

bool saveZoomPercent (int percent)
{
    if (! isZoomChoice (percent))
        return false;
    const auto file = settingsFile();
    if (! file.getParentDirectory().createDirectory())
        return false;
    juce::XmlElement xml (rootTag);
    xml.setAttribute (zoomAttribute, percent);
    return xml.writeTo (file);
}
} // namespace mv::editorSettings
