/*
 * Renders noise, clicks and bursts through the whole processor and compares the samples, and reads
 * back parameters, engine values and listener calls where the sound alone would not tell. Many
 * tests pair two rigs that differ in one respect, so any difference in the output comes from that
 * respect. Where both must compute the same thing the comparison is exact; elsewhere a tolerance
 * or an energy threshold is used. Settings usually go in before the rig is prepared, while the
 * preset and sleep tests change them on a running rig on purpose. Random input has fixed seeds, so
 * a failure repeats.
 */
#include "ParameterIds.h"
#include "PlatePresets.h"
#include "support/ProcessorRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Takes its channel and sample counts from the first buffer, so the second must be at least as
// large. A result of exactly 0 means every compared pair is equal.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float most = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            most = std::max (most, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return most;
}

// Sums the squares over both time and channels, without dividing by the length, so only windows of
// equal length compare directly.
double energy (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    // This expectation reports but does not stop the test, so the length is clamped below to keep
    // the loop inside the buffer.
    EXPECT_LE (start + length, buffer.getNumSamples()) << "measuring outside the render";
    length = std::min (length, buffer.getNumSamples() - start);
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
    return sum;
}
} // namespace

// With no wet signal the path must be two multiplications and nothing else, which makes exact
// equality a fair demand.
TEST (ProcessorChain, NoMixGivesTheInputTimesTheGains)
{
    ProcessorRig rig;
    rig.set ("mix", 0.0f);
    rig.set ("inputGain", -6.0f);
    rig.set ("outputGain", 3.5f);
    rig.prepare();
    const float inGain = juce::Decibels::decibelsToGain (-6.0f), outGain = juce::Decibels::decibelsToGain (3.5f);
    juce::Random random (5);
    for (int b = 0; b < 20; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512), input;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        // The rig overwrites the buffer it is given, so the dry input has to be kept aside first.
        input.makeCopyOf (buffer);
        rig.process (buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (c, i), (input.getSample (c, i) * inGain) * outGain);
    }
}

// The full rig keeps the mix of a new instance and the half rig gets 50. The half output must be
// 0.5 of the input plus 0.5 of the full output, which holds only if the full output carries no dry
// part of its own.
TEST (ProcessorChain, MixIsALinearCrossFadeWithNoDryAtFull)
{
    ProcessorRig full, half;
    half.set ("mix", 50.0f);
    half.prepare();
    juce::Random random (9);
    for (int b = 0; b < 30; ++b)
    {
        juce::AudioBuffer<float> a (2, 512), input;
        // Ten blocks of noise are followed by twenty of silence. In the silent part the input term
        // vanishes, so the half rig must give just half of the other's tail.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                a.setSample (c, i, b < 10 ? random.nextFloat() - 0.5f : 0.0f);
        input.makeCopyOf (a);
        juce::AudioBuffer<float> h;
        h.makeCopyOf (a);
        full.process (a);
        half.process (h);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (h.getSample (c, i), 0.5f * input.getSample (c, i) + 0.5f * a.getSample (c, i), 1.0e-6f);
    }
}

TEST (ProcessorChain, MonoInputDrivesAStereoTail)
{
    // The click comes after the 2 ms in which the cuts glide in from 20 kHz.
    auto clickInBlockOne = [] (int b, juce::AudioBuffer<float>& buffer, bool rightToo)
    {
        // Block 1 begins at sample 512, about 10.7 ms in at 48 kHz, well past the 2 ms glide.
        if (b == 1)
            buffer.setSample (0, 0, 1.0f);
        if (rightToo)
            buffer.setSample (1, 7, 0.9f); // a stereo buffer's second channel has no input: ignored
    };
    ProcessorRig rig (48000.0, 512, true);
    const auto out = rig.render (110, [&] (int b, juce::AudioBuffer<float>& buffer) { clickInBlockOne (b, buffer, true); });
    // The render has 110 * 512 = 56320 samples, so this window from 1.0 s to 1.1 s lies inside it,
    // long after the click.
    EXPECT_GT (energy (out, 48000, 4800), 1.0e-8);
    // One input channel must still give two different output channels; a tail copied from left to
    // right would be equal here.
    EXPECT_NE (out.getSample (0, 30000), out.getSample (1, 30000));
    // Same as a render whose second channel was silent all along.
    ProcessorRig silentRight (48000.0, 512, true);
    const auto reference = silentRight.render (110, [&] (int b, juce::AudioBuffer<float>& buffer) { clickInBlockOne (b, buffer, false); });
    EXPECT_EQ (maxDifference (out, reference), 0.0f);
}

TEST (ProcessorChain, EveryPanelParameterIsAudibleAndInternalOnesAreNot)
{
    // The context is a second setting that a parameter needs before it can be heard; a null
    // context means none.
    struct Case { const char* id; float value; bool audible; const char* context = nullptr; float contextValue = 0.0f; };
    const Case cases[] = {
        { "focusStrength", 100.0f, true }, { "focusRecovery", 1000.0f, true, "focusStrength", 100.0f }, { "preDelay", 120.0f, true },
        { "decay", 6.0f, true },           { "diffusion", 10.0f, true },       { "colorAir", 100.0f, true },
        { "colorWarmth", 100.0f, true },   { "roomSize", 90.0f, true },        { "width", 0.0f, true },
        { "dampingHiFreq", 15000.0f, true }, { "dampingHiMult", 0.0f, true }, { "dampingLoFreq", 800.0f, true },
        { "dampingLoMult", 0.0f, true },   { "modRate", 4.0f, true },          { "modDepth", 100.0f, true },
        { "eqHiCut", 2000.0f, true },      { "eqLoCut", 600.0f, true },        { "earlySend", 0.0f, true },
        { "earlyLvl", 0.0f, true },        { "lateLvl", 0.2f, true },          { "inHiCut", 2000.0f, true },
        { "inLoCut", 800.0f, true },       { "inputGain", -12.0f, true },      { "mix", 40.0f, true },
        { "outputGain", 6.0f, true },      { "pageNum", 1.0f, false },         { "inDamp", 0.1f, false },
        { "tankDamp", 0.1f, false },       { "outDamp", 0.1f, false },         { "dcCut", 150.0f, false },
        { "spinDiff", 0.4f, false },       { "spinLim", 9.0f, false },         { "wander", 0.9f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ProcessorRig reference, changed;
        // The context goes to both rigs, so it cancels out of the comparison. For focusRecovery
        // both run at focusStrength 100 and only the recovery time differs.
        if (c.context != nullptr)
        {
            reference.set (c.context, c.contextValue);
            changed.set (c.context, c.contextValue);
        }
        reference.prepare();
        const auto expected = reference.renderBurst (24, 20);
        changed.set (c.id, c.value);
        changed.prepare();
        const auto actual = changed.renderBurst (24, 20);
        if (c.audible)
            EXPECT_GT (maxDifference (actual, expected), 1.0e-4f);
        else
            EXPECT_EQ (maxDifference (actual, expected), 0.0f);
    }
}

TEST (ProcessorChain, VersionMovesOnlyWhenTheRecordChanges)
{
    ProcessorRig rig;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 0.1f); // sound keeps the chain awake
    rig.process (buffer);
    // Taken after the first block, so that whatever the chain picks up at the start is already
    // counted. The second block changes no setting and must leave the number alone.
    const auto version = rig.processor->getPlateParams().version;
    rig.process (buffer);
    EXPECT_EQ (rig.processor->getPlateParams().version, version);
    rig.set ("width", 30.0f);
    rig.process (buffer);
    EXPECT_EQ (rig.processor->getPlateParams().version, version + 1);
    // The counter wraps: 99998 is followed by 1, not 99999 or 0. A plain step is 41 to 42.
    EXPECT_EQ (mv::nextPlateVersion (99998), 1);
    EXPECT_EQ (mv::nextPlateVersion (0), 1);
    EXPECT_EQ (mv::nextPlateVersion (41), 42);
}

// A single NaN or infinity fed into a feedback loop would circulate for good, so one bad sample
// could silence the reverb until the next preparation.
TEST (ProcessorChain, NonFiniteInputDoesNotPoisonTheReverb)
{
    for (float poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        ProcessorRig rig;
        rig.set ("focusStrength", 50.0f);
        // The bad sample goes into the left channel in block 2, and a clean click into the right
        // one in block 20 to test the recovery.
        const auto out = rig.render (60, [poison] (int b, juce::AudioBuffer<float>& buffer) {
            if (b == 2)
                buffer.setSample (0, 100, poison);
            if (b == 20)
                buffer.setSample (1, 0, 1.0f);
        });
        for (int c = 0; c < 2; ++c)
            for (int i = 3 * 512; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (c, i))) << i;
        // Finite output alone could also be a dead, all-zero reverb, so the four blocks after the
        // click must hold energy.
        EXPECT_GT (energy (out, 21 * 512, 4 * 512), 1.0e-6); // the tail still answers new input
    }
}

// A finite but absurd sample (a broken stream upstream) must neither swamp nor
// silence anything: it is dropped before the chain hears it, so the output is what
// the same input without it gives, bit for bit, focus follower included.
TEST (ProcessorChain, AbsurdInputIsDroppedBeforeTheChainHearsIt)
{
    // Ten ordinary blocks let the chain and the follower settle, then comes the faulty block, then
    // a hundred more in which a lingering effect would show.
    constexpr int faultBlock = 10, blocks = faultBlock + 1 + 100;
    auto input = [] (float absurd) {
        return [absurd] (int b, juce::AudioBuffer<float>& buffer) {
            // Seeding with the block number gives each render the same noise in the same block,
            // whatever the absurd value is. The noise stays within 0.15 either way.
            juce::Random random (b);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));
            // The reference render puts 0 in this place, so equality means that the absurd sample
            // counts as silence, not as a clipped or held value.
            if (b == faultBlock)
                buffer.setSample (0, 100, absurd);
        };
    };
    for (const float focus : { 0.0f, 50.0f })
    {
        ProcessorRig clean;
        clean.set ("focusStrength", focus);
        // At a mix of 70 both paths are heard, so the sample may slip through neither the dry nor
        // the wet one.
        clean.set ("mix", 70.0f);
        const auto expected = clean.render (blocks, input (0.0f));
        for (const float absurd : { 1.0e4f, 1.0e8f, -1.0e20f, 3.0e38f, std::numeric_limits<float>::quiet_NaN() })
        {
            SCOPED_TRACE (testing::Message() << "focus " << focus << ", sample " << absurd);
            ProcessorRig faulty;
            faulty.set ("focusStrength", focus);
            faulty.set ("mix", 70.0f);
            const auto out = faulty.render (blocks, input (absurd));
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_EQ (out.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
        }
    }
}

// Hosts may send blocks that are empty, of one sample or longer than announced. For instance, 2048
// samples arrive after preparing for 512, and 5000 after 1024.
TEST (ProcessorChain, OddBlockSizesAndSampleRates)
{
    struct Case { double sampleRate; int prepared; std::vector<int> blocks; };
    const Case cases[] = {
        { 22050.0, 512, { 0, 1, 7, 511, 512, 2048, 3 } },
        { 44100.0, 64, { 64, 1000, 0, 33 } },
        { 96000.0, 480, { 480, 479, 1, 4096 } },
        { 192000.0, 1024, { 1024, 17, 5000 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        ProcessorRig rig (c.sampleRate, c.prepared);
        rig.set ("colorWarmth", 60.0f);
        rig.set ("colorAir", 60.0f);
        double total = 0.0;
        // The first round plays a sine through all the block sizes; the other five are silent, so
        // the tail also crosses each change of size.
        for (int round = 0; round < 6; ++round)
            for (int n : c.blocks)
            {
                juce::AudioBuffer<float> buffer (2, n);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (ch, i, round == 0 ? 0.3f * std::sin ((float) i) : 0.0f);
                rig.process (buffer);
                ASSERT_TRUE (testsignals::allFinite (buffer));
                total += energy (buffer, 0, n);
            }
        // Guards against a pass in which the output was finite only because it was all zeros.
        EXPECT_GT (total, 0.0);
    }
}

TEST (ProcessorChain, ClearFlaggedBuffersStillCarryTheTail)
{
    ProcessorRig rig;
    rig.renderBurst (4, 4);
    juce::AudioBuffer<float> silent (2, 512);
    silent.clear();
    // JUCE marks a cleared buffer with a flag that lets later operations treat it as silent. If
    // the flag stayed set after the tail was written, a caller could skip the sound.
    ASSERT_TRUE (silent.hasBeenCleared());
    rig.process (silent);
    EXPECT_FALSE (silent.hasBeenCleared());
    EXPECT_GT (energy (silent, 0, 512), 0.0);
}

// Sets some values first to prove that the preset leaves them alone. The parameters are read
// straight after the change, but the engine values only after processing.
TEST (Presets, DarkPlateLSetsItsValuesAndEngineValues)
{
    ProcessorRig rig;
    for (auto [id, value] : { std::pair { "mix", 37.0f }, { "inputGain", -3.0f }, { "outputGain", 2.0f },
                              { "focusStrength", 20.0f }, { "colorAir", 10.0f }, { "pageNum", 1.0f } })
        rig.set (id, value);
    rig.set ("verbAlgo", 8.0f);

    const std::pair<const char*, float> expected[] = {
        { "preDelay", 32 }, { "decay", 4 }, { "roomSize", 56 }, { "width", 95 }, { "diffusion", 87 },
        { "modRate", 0.2f }, { "modDepth", 35 }, { "dampingHiMult", 0.3f }, { "dampingLoMult", 0.65f },
        { "dampingLoFreq", 120 }, { "dampingHiFreq", 3000 }, { "earlySend", 1 }, { "earlyLvl", 1 },
        { "lateLvl", 1 }, { "inHiCut", 9000 }, { "inLoCut", 60 }, { "eqHiCut", 7000 }, { "eqLoCut", 60 },
        // untouched by a preset
        { "mix", 37 }, { "inputGain", -3 }, { "outputGain", 2 }, { "focusStrength", 20 }, { "colorAir", 10 },
        { "pageNum", 1 },
    };
    for (auto [id, value] : expected)
        EXPECT_NEAR (rig.get (id), value, 1.0e-4f * std::max (1.0f, std::abs (value))) << id;

    // The preset lands once the wet path has faded out.
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 2; ++b)
    {
        buffer.clear();
        rig.process (buffer);
    }
    const auto& engine = rig.processor->getPlateParams();
    EXPECT_FLOAT_EQ (engine.inDamp, 0.6f);
    EXPECT_FLOAT_EQ (engine.tankDamp, 0.7f);
    EXPECT_FLOAT_EQ (engine.outDamp, 0.4f);
    EXPECT_FLOAT_EQ (engine.dcCut, 20.0f);
    EXPECT_FLOAT_EQ (engine.spinDiff, 0.1f);
    EXPECT_FLOAT_EQ (engine.spinLim, 2.5f);
    EXPECT_FLOAT_EQ (engine.wander, 0.05f);
}

TEST (Presets, NewInstanceHoldsClassicPlateS)
{
    MorvaneAudioProcessor processor;
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("roomSize")->load(), 30.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("decay")->load(), 1.4f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("diffusion")->load(), 88.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("colorAir")->load(), 0.0f);
    // The default is normalised to 0..1 and differs from the starting value: a host reset gives
    // the middle of the range, not the 30 that a new instance holds.
    EXPECT_EQ (processor.apvts.getParameter ("roomSize")->getDefaultValue(), 0.5f);
}

TEST (Presets, TableRowsFollowTheirCharacters)
{
    ASSERT_EQ (mv::PlatePresets.size(), 27u);
    // Names and rows are separate tables joined by index, so inserting into one without the other
    // would label presets wrongly.
    for (size_t i = 0; i < mv::PlatePresets.size(); ++i)
    {
        const auto& row = mv::PlatePresets[i];
        EXPECT_EQ (row.name, mv::platePresetNames[i]);
        EXPECT_EQ (row.dampingHiFreq, 3000.0f);
        EXPECT_EQ (row.wander, 0.05f);
        EXPECT_EQ (row.earlySend, 1.0f);
    }
    // Spot checks on single rows, which catch a shifted or reordered table that the common values
    // above would not reveal.
    EXPECT_EQ (mv::PlatePresets[16].name, "Drum Plate M");
    EXPECT_FLOAT_EQ (mv::PlatePresets[16].spinDiff, 0.3f);
    EXPECT_FLOAT_EQ (mv::PlatePresets[25].eqHiCut, 6500.0f);
    EXPECT_FLOAT_EQ (mv::PlatePresets[11].decay, 4.2f);
}

TEST (Presets, ChangingPresetLetsTheOldTailRingAndStartsTheNewOneClear)
{
    // The old preset's tail rings on through the change.
    ProcessorRig changed, unchanged;
    changed.renderBurst (8, 6);
    unchanged.renderBurst (8, 6);
    changed.set ("verbAlgo", 5.0f);
    const auto afterChange = changed.render (12, [] (int, juce::AudioBuffer<float>&) {});
    const auto ringing = unchanged.render (12, [] (int, juce::AudioBuffer<float>&) {});
    // The first two blocks are left out, and the remaining ten must keep more than 0.3 of the
    // energy of a rig whose preset never changed. A tail that was cut off would fall far below
    // that.
    EXPECT_GT (energy (afterChange, 2 * 512, 10 * 512), 0.3 * energy (ringing, 2 * 512, 10 * 512));

    // The new preset starts from nothing: once the old tail has rung out (1.5
    // decay times), what was played before the change leaves no trace.
    ProcessorRig quiet, played;
    quiet.renderBurst (40, 40, 0.001f); // not silent, or it would doze off
    played.renderBurst (40, 30, 0.9f);
    // Both rigs move to the same preset and then get the same input, so only the loudness of what
    // came before can set them apart.
    for (auto* rig : { &quiet, &played })
        rig->set ("verbAlgo", 8.0f);
    auto input = [] {
        // Each call to input() makes a new generator with the same seed, so both renders hear
        // identical noise. The lambda must be mutable because drawing numbers advances the
        // generator it holds.
        return [random = juce::Random (5)] (int b, juce::AudioBuffer<float>& buffer) mutable {
            const float level = b >= 650 && b < 654 ? 0.5f : 0.001f; // a hum, then a burst
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, level * (random.nextFloat() * 2.0f - 1.0f));
        };
    };
    const auto expected = quiet.render (700, input());
    const auto heard = played.render (700, input());
    // Only blocks 650 to 699 are compared, starting with the burst; copying one render and adding
    // the other at gain -1 leaves what the old tail still contributes.
    juce::AudioBuffer<float> difference (2, 50 * 512);
    for (int c = 0; c < 2; ++c)
    {
        difference.copyFrom (c, 0, heard, c, 650 * 512, 50 * 512);
        difference.addFrom (c, 0, expected, c, 650 * 512, 50 * 512, -1.0f);
    }
    // An energy ratio of 1e-6 is 60 dB down.
    EXPECT_LT (energy (difference, 0, 50 * 512), 1.0e-6 * energy (expected, 650 * 512, 50 * 512));

    // Setting the parameter to the preset it holds reaches no listener: edits stay.
    changed.set ("decay", 7.0f);
    changed.set ("verbAlgo", 5.0f);
    EXPECT_FLOAT_EQ (changed.get ("decay"), 7.0f);
}

TEST (Presets, HostHearsOfEachParameterThePresetSets)
{
    // Keeps both the distinct indices and the number of calls, because a set alone would hide a
    // parameter that is reported twice.
    struct Counter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.insert (index); ++calls; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::set<int> indices;
        int calls = 0;
    } counter;
    MorvaneAudioProcessor processor;
    processor.addListener (&counter);
    auto* algorithm = processor.apvts.getParameter ("verbAlgo");
    // The call takes a normalised value, so the preset number is converted first.
    algorithm->setValueNotifyingHost (algorithm->convertTo0to1 (20.0f));
    processor.removeListener (&counter);
    // Index 0 is set aside, leaving the 18 parameters a preset writes. Nineteen calls in all then
    // leave no room for a repeated report.
    counter.indices.erase (0);
    EXPECT_EQ (counter.indices.size(), 18u);
    EXPECT_EQ (counter.calls, 19);
}

// Silence in and a silent reverb: the chain stops computing (exact zeros out),
// never while a tail rings, and wakes on the first non-zero sample.
TEST (ProcessorIdle, SleepsOnlyOnceTheTailHasDiedAwayAndWakesOnInput)
{
    ProcessorRig rig;
    rig.set (mv::ids::decay, 1.0f);
    rig.set (mv::ids::mix, 0.0f); // the tail rings unheard: it must still keep the chain awake
    rig.prepare();
    EXPECT_TRUE (rig.processor->isIdle()); // nothing can ring after preparation

    juce::AudioBuffer<float> block (2, 512);
    auto play = [&] (float value) {
        block.clear();
        block.setSample (0, 0, value);
        block.setSample (1, 0, value);
        rig.process (block);
    };
    play (0.5f);
    EXPECT_FALSE (rig.processor->isIdle());
    int blocksUntilIdle = 0;
    // A block of 512 lasts about 10.7 ms at 48 kHz, so 94 blocks make a second. The upper bound of
    // two minutes ends the loop even if the chain never falls asleep.
    for (; blocksUntilIdle < 94 * 120 && ! rig.processor->isIdle(); ++blocksUntilIdle)
        play (0.0f);
    // Awake while the 1 s decay rings on for seconds; asleep within two minutes.
    EXPECT_GT (blocksUntilIdle, 94 * 4);
    // The loop also ends at its bound, so this tells real sleep from a timeout.
    EXPECT_TRUE (rig.processor->isIdle());

    // Asleep, a parameter move changes nothing; the first hit wakes it and gets the
    // full reverb of a freshly prepared processor.
    rig.set (mv::ids::mix, 100.0f);
    for (int b = 0; b < 3; ++b) // the mix ramp runs its course meanwhile
    {
        play (0.0f);
        // Exact zeros show that the mix change did not wake the chain, since a running reverb
        // would leave at least tiny values.
        EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    }
    ProcessorRig fresh;
    fresh.set (mv::ids::decay, 1.0f);
    fresh.set (mv::ids::mix, 100.0f);
    fresh.prepare();
    auto energyAfterHit = [] (ProcessorRig& r) {
        const auto out = r.render (150, [] (int b, juce::AudioBuffer<float>& buffer) {
            if (b == 0)
                buffer.setSample (0, 0, 0.5f), buffer.setSample (1, 0, 0.5f);
        });
        return testsignals::rms (out.getReadPointer (0), out.getNumSamples());
    };
    // The same hit goes to the woken rig and to the fresh one, and the RMS of the left channel is
    // compared over 150 blocks.
    const double woken = energyAfterHit (rig), prepared = energyAfterHit (fresh);
    EXPECT_FALSE (rig.processor->isIdle());
    // Within 0.5 dB is a ratio of about 0.94 to 1.06: the level must match, not each sample.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (woken / prepared), 0.0, 0.5);
}
