#include "ReverbRestarts.h"

#include <gtest/gtest.h>

namespace
{
// Runs blocks of silence-free wet signal through the fade until a restart may land.
int blocksUntilReady (ReverbRestarts& restarts, int blockSize = 64)
{
    juce::AudioBuffer<float> wet (2, blockSize);
    for (int block = 1; block <= 100; ++block)
    {
        wet.clear();
        restarts.applyWetFade (wet, blockSize);
        if (restarts.readyToRestart())
            return block;
    }
    return -1;
}
} // namespace

TEST (ReverbRestarts, APresetStartsAtOnceUnlessARestartRuns)
{
    ReverbRestarts restarts;
    restarts.prepare (48000.0);
    EXPECT_TRUE (restarts.isSteady());
    restarts.askPreset (3);
    EXPECT_EQ (restarts.presetToStart(), 3);
    restarts.presetStarted();
    EXPECT_TRUE (restarts.isSteady());

    // Asked for during a restart, or just before one: it lands with the restart.
    for (bool presetFirst : { false, true })
    {
        SCOPED_TRACE (presetFirst);
        if (presetFirst)
            restarts.askPreset (5);
        restarts.askRestart();
        if (! presetFirst)
            restarts.askPreset (5);
        EXPECT_FALSE (restarts.presetToStart().has_value());
        EXPECT_FALSE (restarts.readyToRestart()); // the wet path fades out first
        EXPECT_EQ (blocksUntilReady (restarts), 4); // 240 samples at 48 kHz
        EXPECT_EQ (restarts.presetForRestart(), 5);
        restarts.restarted();
        EXPECT_TRUE (restarts.isSteady());
        EXPECT_FALSE (restarts.presetForRestart().has_value());
        juce::AudioBuffer<float> wet (2, 512);
        restarts.applyWetFade (wet, 512); // faded in again
    }
}

TEST (ReverbRestarts, PreparingLandsAPresetAskedForBeforeIt)
{
    ReverbRestarts restarts;
    restarts.askPreset (7);
    restarts.prepare (44100.0);
    EXPECT_FALSE (restarts.presetToStart().has_value());
    EXPECT_EQ (restarts.presetForRestart(), 7);
    restarts.restarted();
    EXPECT_TRUE (restarts.isSteady());

    // The wet path is whole again after preparation, even mid-fade.
    restarts.askRestart();
    juce::AudioBuffer<float> wet (2, 8);
    restarts.applyWetFade (wet, 8);
    restarts.prepare (44100.0);
    restarts.restarted();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            wet.setSample (c, i, 1.0f);
    restarts.applyWetFade (wet, 8);
    EXPECT_EQ (wet.getSample (0, 7), 1.0f);
}
