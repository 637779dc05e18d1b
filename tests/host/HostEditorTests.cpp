#include "HostedPlugin.h"

#include <gtest/gtest.h>

// Needs an X display (the test command runs the host tests under xvfb-run).
TEST (HostEditor, HostOpensTheFixedSizeWindowAndClosesIt)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    auto plugin = hosted::load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        hosted::pumpMessages (100);
        EXPECT_EQ (editor->getWidth(), 800);
        EXPECT_EQ (editor->getHeight(), 400);
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        hosted::pumpMessages (50);
    }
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
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        hosted::pumpMessages (200);
        EXPECT_EQ (editor->getWidth(), 1200);
        EXPECT_EQ (editor->getHeight(), 600);
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        hosted::pumpMessages (50);
    }
    settings.deleteFile();
}
