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
