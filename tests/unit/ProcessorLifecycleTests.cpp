/*
 * Checks the processor as a host meets it: which bus layouts it takes, what it answers to fixed
 * questions, how long a tail it reports and what preparing again does. The last two tests play a
 * used rig and a fresh one with equal settings and demand identical samples. Preparing must
 * therefore both drop the sound already in the chain and complete changes that are still gliding,
 * while the parameter values themselves stay.
 */
#include "PluginProcessor.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Set = juce::AudioChannelSet;

// A default-constructed set stands for a missing bus and is left out of the layout instead of
// being added as a disabled one. So stereo in with no output gives one input bus and an empty
// output list.
juce::AudioProcessor::BusesLayout layoutOf (Set input, Set output)
{
    juce::AudioProcessor::BusesLayout layout;
    if (input != Set())
        layout.inputBuses.add (input);
    if (output != Set())
        layout.outputBuses.add (output);
    return layout;
}
} // namespace

TEST (ProcessorLifecycle, AcceptsStereoOutWithStereoOrMonoInOnly)
{
    struct Case { Set input, output; bool accepted; };
    // Mono is fine as input but not as output, and both sides need a bus, so only the first two
    // rows pass.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::mono(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::stereo(), Set(), false },
        { Set(), Set::stereo(), false },
    };
    MorvaneAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.input.getDescription() + " -> " + c.output.getDescription()).toStdString());
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted);
    }
}

TEST (ProcessorLifecycle, AnswersTheHostsFixedQuestions)
{
    MorvaneAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Morvane");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // With a single fixed program, selecting another or renaming it must have no effect; the
    // answers below are the same as before.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("verbAlgo")->load(), 0.0f);
}

// The settings build on each other: each reading keeps the values set before it, so the order of
// the steps is part of the test.
TEST (ProcessorLifecycle, TailLengthFollowsDecayAndPreDelay)
{
    MorvaneAudioProcessor processor;
    auto set = [&] (const char* id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    set ("decay", 1.0f);
    set ("preDelay", 0.0f);
    const double shortTail = processor.getTailLengthSeconds();
    EXPECT_GT (shortTail, 1.0);
    set ("decay", 12.0f);
    const double longTail = processor.getTailLengthSeconds();
    EXPECT_GT (longTail, 12.0 * 1.5); // the loop's gain takes 1.5 decay times to fall 90 dB
    set ("diffusion", 0.0f);
    EXPECT_GT (processor.getTailLengthSeconds(), 2.0 * longTail); // the all-passes hold the energy back
    const double longerTail = processor.getTailLengthSeconds();
    set ("preDelay", 250.0f);
    // The pre-delay adds to the tail as it is: 250 ms more must lengthen it by 0.25 s.
    EXPECT_NEAR (processor.getTailLengthSeconds() - longerTail, 0.25, 1.0e-6);
}

// Hosts prepare again before an export (VST3 setActive, LV2 activate): from then
// on the output is a fresh instance's, bit for bit, whatever was played before.
TEST (ProcessorLifecycle, PreparingAgainForgetsEverythingThatWasPlayed)
{
    ProcessorRig fresh;
    const auto expected = fresh.renderBurst (120);

    ProcessorRig used;
    used.set ("focusStrength", 60.0f);
    used.renderBurst (40, 30, 0.9f); // a loud tail, modulation phase, the ducker's state
    used.set ("roomSize", 100.0f);   // size moves big enough to hand over to the spare tank
    used.renderBurst (40, 30, 0.9f);
    used.set ("roomSize", 5.0f);
    used.renderBurst (40, 30, 0.9f);
    // Preparing keeps parameter values, so both settings go back to what the fresh rig holds;
    // otherwise the renders would rightly differ.
    used.set ("roomSize", 30.0f);
    used.set ("focusStrength", 0.0f);
    used.renderBurst (10, 5, 0.9f);
    used.prepare();
    const auto again = used.renderBurst (120);

    // Holds the index of the first sample that differs, or -1 if none does, so a failure shows
    // where the renders part.
    int firstDifference = -1;
    for (int i = 0; i < expected.getNumSamples() && firstDifference < 0; ++i)
        for (int c = 0; c < 2; ++c)
            if (expected.getSample (c, i) != again.getSample (c, i))
                firstDifference = i;
    EXPECT_EQ (firstDifference, -1);
}

// A host that deactivates and activates (an export, a rate change) must get what a
// fresh instance with the same settings plays, whatever change was still in flight.
TEST (ProcessorLifecycle, PreparingLandsEveryChangeStillInFlight)
{
    // The settings are applied in the order listed, to the fresh rig and the live one alike; the
    // name only labels failures.
    struct Change
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
    };
    const Change changes[] = {
        { "preset and mix", { { "verbAlgo", 5.0f }, { "mix", 40.0f } } },
        { "size", { { "roomSize", 90.0f } } },
        { "decay and diffusion", { { "decay", 9.0f }, { "diffusion", 10.0f } } },
        { "damping and levels", { { "dampingHiMult", 100.0f }, { "earlyLvl", 20.0f }, { "width", 30.0f } } },
        { "cuts, colour, gains", { { "inHiCut", 3000.0f }, { "eqLoCut", 400.0f }, { "colorWarmth", 80.0f },
                                   { "colorAir", 60.0f }, { "outputGain", -6.0f } } },
        { "another preset, focus", { { "verbAlgo", 20.0f }, { "focusStrength", 70.0f } } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        // Set before its preparation, this rig never has a change in flight. It is rendered once
        // and serves all four moments below.
        ProcessorRig fresh;
        for (const auto& [id, value] : change.settings)
            fresh.set (id, value);
        fresh.prepare();
        const auto expected = fresh.renderBurst (60);

        // Prepared right after the change, part-way through its glides, and after them.
        for (const int blocksInFlight : { 0, 1, 5, 40 })
        {
            SCOPED_TRACE ("blocks after the change " + std::to_string (blocksInFlight));
            ProcessorRig live;
            // A loud burst fills the chain first, so leftover sound would show as well as an
            // unfinished glide.
            live.renderBurst (20, 20, 0.9f);
            for (const auto& [id, value] : change.settings)
                live.set (id, value);
            live.renderBurst (blocksInFlight, blocksInFlight, 0.9f);
            live.prepare();
            const auto again = live.renderBurst (60);

            float largest = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < expected.getNumSamples(); ++i)
                    largest = std::max (largest, std::abs (expected.getSample (c, i) - again.getSample (c, i)));
            // Even a glide that had almost arrived would fail here, as no difference is allowed.
            EXPECT_EQ (largest, 0.0f);
        }
    }
}
