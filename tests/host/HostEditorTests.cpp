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
