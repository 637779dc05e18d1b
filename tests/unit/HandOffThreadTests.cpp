#include "PlatePresets.h"
#include "support/ProcessorRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
// A host's audio thread: processes blocks, filled and then checked by the test,
// until stopped (and at least 50 blocks).
class AudioThread
{
public:
    using BlockFunction = std::function<void (juce::AudioBuffer<float>&)>;

    AudioThread (ProcessorRig& rig, int blockSize, BlockFunction fillBlock, BlockFunction checkBlock)
        : thread ([this, &rig, blockSize, fill = std::move (fillBlock), check = std::move (checkBlock)] {
              juce::AudioBuffer<float> buffer (2, blockSize);
              juce::MidiBuffer midi;
              while (running.load() || blocks.load() < 50)
              {
                  fill (buffer);
                  rig.processor->processBlock (buffer, midi);
                  check (buffer);
                  blocks.fetch_add (1);
              }
          })
    {
    }

    int stop()
    {
        running = false;
        thread.join();
        return blocks.load();
    }

private:
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
} // namespace

// One thread processes blocks while this one changes presets, cut-offs and other
// parameters and saves and restores the state, as a host's message thread does.
// Run under ThreadSanitizer, any data race fails the suite.
TEST (HandOff, ParameterChangesRaceFreeWithProcessing)
{
    ProcessorRig rig (48000.0, 256);
    std::atomic<bool> finite { true };
    juce::Random noise (1);
    AudioThread audio (
        rig, 256,
        [&] (juce::AudioBuffer<float>& buffer) {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, noise.nextFloat() - 0.5f);
        },
        [&] (juce::AudioBuffer<float>& buffer) {
            if (! testsignals::allFinite (buffer))
                finite = false;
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
    EXPECT_GE (audio.stop(), 50);
    EXPECT_TRUE (finite.load());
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
    std::atomic<bool> sawHalfRestore { false };
    AudioThread audio (
        rig, 64, [] (juce::AudioBuffer<float>& buffer) { buffer.clear(); },
        [&] (juce::AudioBuffer<float>&) {
            if (rig.processor->getPlateParams().decay == presetDecay)
                sawHalfRestore = true;
        });

    for (int n = 0; n < 200; ++n)
    {
        rig.set ("verbAlgo", 0.0f);
        std::this_thread::yield();
        rig.processor->setStateInformation (saved.getData(), (int) saved.getSize());
        std::this_thread::yield();
    }
    audio.stop();
    EXPECT_FALSE (sawHalfRestore.load());
}
