#include "PlatePresets.h"
#include "support/ProcessorRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// One thread processes blocks while this one changes presets, cut-offs and other
// parameters and saves and restores the state, as a host's message thread does.
// Run under ThreadSanitizer, any data race fails the suite.
TEST (HandOff, ParameterChangesRaceFreeWithProcessing)
{
    ProcessorRig rig (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (running.load() || blocks.load() < 50)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            rig.processor->processBlock (buffer, midi);
            if (! testsignals::allFinite (buffer))
                finite = false;
            blocks.fetch_add (1);
        }
    });

    juce::Random random (2);
    juce::MemoryBlock saved;
    const char* cutIds[] = { "inHiCut", "inLoCut", "eqHiCut", "eqLoCut" };
    const char* otherIds[] = { "decay", "width", "roomSize", "dampingHiFreq", "mix", "colorWarmth", "preDelay" };
    for (int n = 0; n < 400; ++n)
    {
        rig.set ("verbAlgo", (float) random.nextInt (27));
        auto* cut = rig.processor->apvts.getParameter (cutIds[random.nextInt (4)]);
        cut->setValueNotifyingHost (random.nextFloat());
        auto* other = rig.processor->apvts.getParameter (otherIds[random.nextInt (7)]);
        other->setValueNotifyingHost (random.nextFloat());
        if (n % 50 == 0)
            rig.processor->getStateInformation (saved);
        if (n % 50 == 25)
            rig.processor->setStateInformation (saved.getData(), (int) saved.getSize());
        (void) rig.processor->getTailLengthSeconds();
        std::this_thread::yield();
    }
    running = false;
    audio.join();
    EXPECT_TRUE (finite.load());
    EXPECT_GE (blocks.load(), 50);
}

// A restore that chooses a preset and then puts the saved edits back is one step
// for the audio thread: no block ever hands the preset's own decay to the engine.
TEST (HandOff, RestoreDuringPlaybackIsAtomic)
{
    ProcessorRig source;
    source.set ("verbAlgo", 8.0f);
    source.set ("decay", 9.5f);
    const float presetDecay = mv::PlatePresets[8].decay;
    ASSERT_NE (presetDecay, 9.5f);
    juce::MemoryBlock saved;
    source.processor->getStateInformation (saved);

    ProcessorRig rig (48000.0, 64);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> sawHalfRestore { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (running.load() || blocks.load() < 50)
        {
            buffer.clear();
            rig.processor->processBlock (buffer, midi);
            if (rig.processor->getPlateParams().decay == presetDecay)
                sawHalfRestore = true;
            blocks.fetch_add (1);
        }
    });

    for (int n = 0; n < 200; ++n)
    {
        rig.set ("verbAlgo", 0.0f);
        std::this_thread::yield();
        rig.processor->setStateInformation (saved.getData(), (int) saved.getSize());
        std::this_thread::yield();
    }
    running = false;
    audio.join();
    EXPECT_FALSE (sawHalfRestore.load());
}
