#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
// Opens the hosted plug-in's window as a host does, lets it settle, closes it;
// returns the size it opened at (empty when it did not open).
juce::Rectangle<int> openAndClose (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return {};
    hosted::pumpMessages (200);
    const auto size = editor->getLocalBounds();
    plugin.editorBeingDeleted (editor.get());
    editor.reset();
    hosted::pumpMessages (50);
    return size;
}
} // namespace

// Needs an X display (the test command runs the host tests under xvfb-run).
TEST (HostEditor, HostOpensTheFixedSizeWindowAndClosesIt)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    auto plugin = hosted::load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ (openAndClose (*plugin), juce::Rectangle<int> (800, 400));
}

// The zoom remembered on this machine opens every format's window at that size.
TEST (HostEditor, RememberedZoomOpensEachFormatAtThatSize)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    ASSERT_TRUE (configHome.isNotEmpty());
    const auto settings = juce::File (configHome).getChildFile ("Morvane").getChildFile ("editor.xml");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<MorvaneEditor zoom=\"150\"/>"));

    struct Case { const char* format; std::unique_ptr<juce::AudioPluginInstance> (*load) (double, int); };
    for (const auto& c : { Case { "VST3", hosted::load }, Case { "LV2", hosted::loadLv2 } })
    {
        SCOPED_TRACE (c.format);
        auto plugin = c.load (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (openAndClose (*plugin), juce::Rectangle<int> (1200, 600));
    }
    settings.deleteFile();
}
