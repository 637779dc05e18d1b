#include "HostedPlugin.h"
#include "PlatePresets.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>


TEST (HostLv2, ParametersStateAndReverb)
{
    auto plugin = hosted::loadLv2 (44100.0, 256);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Morvane");
    // LV2 offers the 26 parameters hosts automate (by symbol) and the binding's
    // bypass; the page and the internal values are no controls.
    EXPECT_EQ (plugin->getParameters().size(), 27);
    for (auto* name : { "Algorithm", "Space Width", "Decay", "MIX" })
        EXPECT_NE (hosted::findParameter (*plugin, name), nullptr) << name;
    for (auto* name : { "Page", "_i_0001", "_i_0007" })
        EXPECT_EQ (hosted::findParameter (*plugin, name), nullptr) << name;
    // A preset sets the internal values: the saved state still carries them.
    hosted::findParameter (*plugin, "Algorithm")->setValueNotifyingHost (8.0f / 26.0f); // "Dark Plate L"

    plugin->prepareToPlay (44100.0, 256);
    hosted::findParameter (*plugin, "MIX")->setValueNotifyingHost (0.3f);
    // Parameters reach an LV2 plug-in with its next run; the cuts glide in from 20 kHz
    // for 2 ms after preparation, so the click comes a few blocks later.
    EXPECT_GT (hosted::renderClick (*plugin, 200, 256, 5, 45), 1.0e-4);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto restored = hosted::loadLv2 (44100.0, 256);
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (44100.0, 256);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    hosted::renderClick (*restored, 4, 256, -1, 0);
    hosted::pumpMessages();

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_EQ (again, state);
}

// Hosts list the bundle's presets by their labels: the factory presets, none
// empty, and no "Default" that changes nothing.
TEST (HostLv2, EveryPresetInTheBundleHasALabel)
{
    const auto manifest = hosted::lv2BundleFolder().getChildFile ("manifest.ttl").loadFileAsString();
    ASSERT_TRUE (manifest.contains ("pset:Preset"));
    EXPECT_TRUE (manifest.contains ("rdfs:label \"Dark Plate L\""));
    EXPECT_FALSE (manifest.contains ("rdfs:label \"Default\""));
    EXPECT_FALSE (manifest.contains ("rdfs:label \"\""));
    // Factory presets carry a comment: Ardour lists a preset without one as the user's own.
    int presets = 0, comments = 0;
    for (const auto& line : juce::StringArray::fromLines (manifest))
    {
        presets += line.contains ("a pset:Preset") ? 1 : 0;
        comments += line.contains ("rdfs:comment \"A factory preset of Morvane: ") ? 1 : 0;
    }
    EXPECT_EQ (presets, 27);
    EXPECT_EQ (comments, 27);
    EXPECT_TRUE (manifest.contains ("rdfs:comment \"A factory preset of Morvane: Dark Plate L.\""));
}

// The description says what the plug-in is, under which licence, and a release
// version (an even minor version) that matches the one VST3 hosts read.
TEST (HostLv2, DescriptionCarriesDescriptionLicenceAndVersion)
{
    const auto description = hosted::lv2BundleFolder().getChildFile ("dsp.ttl").loadFileAsString();
    EXPECT_TRUE (description.contains ("doap:license <"));
    const auto summary = description.fromFirstOccurrenceOf ("doap:description \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    EXPECT_GT (summary.length(), 40) << summary;
    EXPECT_TRUE (summary.endsWithChar ('.')) << summary;
    const auto version = juce::StringArray::fromTokens (MORVANE_VERSION, ".", "");
    EXPECT_EQ (version[1].getIntValue() % 2, 0) << "LV2 reads an odd minor version as a development release";
    EXPECT_TRUE (description.contains ("lv2:minorVersion " + version[1] + " ;"));
    EXPECT_TRUE (description.contains ("lv2:microVersion " + version[2] + " ;"));
    EXPECT_TRUE (description.contains ("doap:revision \"" MORVANE_VERSION "\""));
}

namespace
{
// The scale points (label, value) of one parameter in the bundle's description.
std::vector<std::pair<juce::String, float>> scalePoints (const juce::String& description, const juce::String& subject)
{
    std::vector<std::pair<juce::String, float>> points;
    auto lines = juce::StringArray::fromLines (description);
    bool inside = false;
    juce::String label;
    for (auto& line : lines)
    {
        if (line.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (line[0]))
            inside = line.trim() == subject;
        if (! inside)
            continue;
        const auto trimmed = line.trim();
        if (trimmed.startsWith ("rdfs:label") && line.startsWith ("\t\t"))
            label = trimmed.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
        if (trimmed.startsWith ("rdf:value"))
            points.emplace_back (label, trimmed.fromFirstOccurrenceOf (" ", false, false).getFloatValue());
    }
    return points;
}
} // namespace

// Generic LV2 hosts show the description's labels and send the listed values.
TEST (HostLv2, DescriptionListsPresetsAtTheirValuesWithUnitsAndAClass)
{
    const auto description = hosted::lv2BundleFolder().getChildFile ("dsp.ttl").loadFileAsString();
    const auto presets = scalePoints (description, "plug:verbAlgo");
    ASSERT_EQ (presets.size(), 27u);
    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i].first, juce::String (std::string (mv::platePresetNames[i])));
        EXPECT_EQ (presets[i].second, (float) i);
    }
    const auto pages = scalePoints (description, "plug:pageNum");
    ASSERT_EQ (pages.size(), 2u);
    EXPECT_EQ (pages[1].second, 1.0f);

    EXPECT_TRUE (description.contains ("a lv2:Plugin, lv2:ReverbPlugin, doap:Project ;"));
    EXPECT_TRUE (description.contains ("foaf:mbox <mailto:"));
    EXPECT_TRUE (description.contains ("plug:decay\n\ta lv2:Parameter ;\n\trdfs:label \"Decay\" ;\n\tunits:unit units:s ;"));
    EXPECT_TRUE (description.contains ("plug:preDelay\n\ta lv2:Parameter ;\n\trdfs:label \"PreDelay\" ;\n\tunits:unit units:ms ;"));

    // Picking "Classic Plate L" by its listed value, as a generic host's menu does.
    auto plugin = hosted::loadLv2 (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    auto* algorithm = hosted::findParameter (*plugin, "Algorithm");
    algorithm->setValueNotifyingHost (presets[2].second / 26.0f);
    // The preset's own values come back from the plug-in: it holds that preset.
    const auto& classicL = mv::PlatePresets[2];
    auto* decay = hosted::findParameter (*plugin, "Decay");
    for (int turn = 0; turn < 20 && std::abs (decay->getValue() - (classicL.decay - 0.1f) / 11.9f) > 1.0e-5f; ++turn)
    {
        hosted::renderClick (*plugin, 1, 256, -1, 0);
        hosted::pumpMessages (10);
    }
    EXPECT_NEAR (decay->getValue(), (classicL.decay - 0.1f) / 11.9f, 1.0e-5f);
    EXPECT_NEAR (hosted::findParameter (*plugin, "Space Size")->getValue(), classicL.roomSize, 1.0e-5f);
}

// The description passes the LV2 project's own validator (lv2-dev's lv2_validate).
TEST (HostLv2, DescriptionValidates)
{
    const auto bundle = hosted::lv2BundleFolder();
    juce::ChildProcess validator;
    ASSERT_TRUE (validator.start (juce::StringArray { "lv2_validate", bundle.getChildFile ("manifest.ttl").getFullPathName(),
                                                      bundle.getChildFile ("dsp.ttl").getFullPathName(),
                                                      bundle.getChildFile ("ui.ttl").getFullPathName() },
                                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        << "lv2_validate is installed by scripts/install-deps.sh";
    const auto report = validator.readAllProcessOutput();
    EXPECT_TRUE (report.contains ("Found 0 errors")) << report;
}

// A host that starts the plug-in shows its real values (the first preset's), not
// the description's defaults: the plug-in tells them as soon as it runs.
TEST (HostLv2, HostSeesTheRealValuesAtStartUp)
{
    auto plugin = hosted::loadLv2 (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    auto* decay = hosted::findParameter (*plugin, "Decay");
    const float expected = (mv::PlatePresets[0].decay - 0.1f) / 11.9f;
    ASSERT_NE (mv::PlatePresets[0].decay, 1.5f); // the description's default
    for (int turn = 0; turn < 20 && std::abs (decay->getValue() - expected) > 1.0e-5f; ++turn)
    {
        hosted::renderClick (*plugin, 1, 256, -1, 0);
        hosted::pumpMessages (10);
    }
    EXPECT_NEAR (decay->getValue(), expected, 1.0e-5f);
}
