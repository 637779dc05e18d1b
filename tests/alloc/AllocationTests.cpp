// Proves that the audio path allocates and frees nothing, counting on the test
// thread through replaced global allocation functions.
#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "CutEQ.h"
#include "FocusDucker.h"
#include "MorvanePlateDSP.h"
#include "ParameterIds.h"
#include "support/CountingAllocator.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <thread>

using AllocationCounter = counting::Scope;

// Drives the stages directly, without the processor around them. Preparation, buffers and a first
// plate block come before the counter exists, so what they allocate is not counted.
TEST (Allocation, StagesAllocateNothingWhileGlidingAndChanging)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    MorvanePlateDSP plate;
    CutEQ<float, true> loCut;
    CutEQ<float, false> hiCut;
    FocusDucker focus;
    AirEQ<float> air;
    AnalogWarmth<float> warmth;
    plate.prepare (sampleRate);
    loCut.prepare (sampleRate, 2);
    hiCut.prepare (sampleRate, 2);
    focus.prepare (sampleRate, 2);
    air.prepare (sampleRate, 2);
    warmth.prepare (sampleRate, 2, blockSize);

    juce::AudioBuffer<float> dry (2, blockSize), send (2, blockSize), wet (2, blockSize);
    juce::Random random (3);

    // The first block applies the size factor and pre-delay, which may allocate.
    plate.params.version = 1;
    plate.process (send.getArrayOfWritePointers(), wet.getArrayOfWritePointers(), blockSize);

    AllocationCounter counter;
    for (int block = 0; block < 300; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                dry.setSample (c, i, random.nextFloat() - 0.5f);
        // The flag makes JUCE reuse the buffer's memory; the sizes match, so the copy itself adds
        // nothing to the count.
        send.makeCopyOf (dry, true);

        // New targets come every tenth block, leaving blocks in between that run without a new
        // one. As block is a multiple of 10 here, loCut steps from 20 to 620 and hiCut from 20000
        // down to 8000.
        if (block % 10 == 0)
        {
            loCut.setTargetCutoff (20.0f + (float) (block % 70) * 10.0f);
            hiCut.setTargetCutoff (20000.0f - (float) (block % 50) * 300.0f);
        }
        // The cycles differ in length, from 2 to 9 blocks, so the settings keep meeting in new
        // combinations.
        plate.params.decay = 1.0f + (float) (block % 7);
        plate.params.width = (float) (block % 5) / 4.0f;
        plate.params.dampingHiFreq = 3000.0f + (float) (block % 9) * 1000.0f;
        plate.params.dampingLoMult = (float) (block % 3) / 2.0f;
        plate.params.modRate = 0.1f + (float) (block % 4);
        plate.params.earlyLvl = (float) (block % 2);
        // Runs from 2 to 301 and so never repeats a version, including the 1 set before counting.
        plate.params.version = block + 2;
        air.setAmount ((float) (block % 11) * 10.0f);
        // Twenty blocks at 60, then twenty at 0, so that turning the stage on and off both fall
        // within the count.
        warmth.setAmount (block % 40 < 20 ? 60.0f : 0.0f);

        loCut.processBlock (send);
        hiCut.processBlock (send);
        plate.process (send.getArrayOfWritePointers(), wet.getArrayOfWritePointers(), blockSize);
        focus.process (dry, wet, (float) (block % 100), 150.0f);
        air.process (wet);
        warmth.process (wet);
    }
    EXPECT_EQ (counter.count(), 0);
}

// The whole processor as a host drives it: size and pre-delay automated every
// block on the audio thread while another thread flips presets.
TEST (Allocation, ProcessorAllocatesNothingUnderAutomationAndPresetChanges)
{
    ProcessorRig rig;
    std::atomic<bool> running { true };
    std::thread presetFlipper ([&] {
        // 7 and 27 share no factor, so the steps reach all 27 indices before repeating: 0, 7, 14,
        // 21, 1 and so on.
        for (int preset = 0; running.load(); preset = (preset + 7) % 27)
        {
            rig.set (mv::ids::verbAlgo, (float) preset);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    juce::Random random (3);
    juce::AudioBuffer<float> block (2, rig.blockSize);
    long counted = 0;
    for (int b = 0; b < 1000; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < rig.blockSize; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);
        // A fresh counter per block starts after the noise is made and covers the parameter
        // changes as well as the processing. What the preset thread allocates is left out, because
        // counting follows the test thread.
        AllocationCounter counter;
        rig.set (mv::ids::roomSize, (float) (b % 101));
        // Jumps across the range instead of creeping: 0, 37, 74, up to 222, then 8, since 259
        // wraps at 251.
        rig.set (mv::ids::preDelay, (float) ((b * 37) % 251));
        rig.process (block);
        counted += counter.count();
    }
    // The thread uses rig and running by reference, so it must be stopped and joined before they
    // go out of scope.
    running = false;
    presetFlipper.join();
    EXPECT_EQ (counted, 0);
}

// Guards the tests above: their zeros would mean nothing if the counter missed events. One
// allocation and one free make 2.
TEST (Allocation, CounterSeesAllocations)
{
    AllocationCounter counter;
    // Called directly: a new-expression and its delete may be left out by the
    // optimiser altogether.
    void* p = ::operator new (sizeof (int));
    ::operator delete (p);
    EXPECT_EQ (counter.count(), 2);
}
