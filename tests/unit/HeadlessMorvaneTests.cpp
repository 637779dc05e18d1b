// The renderer and the benchmarks run the plug-in without the framework's
// processor: every call must leave the same values, the same saved state and the
// same samples as the plug-in given the same calls by a host.
#include "HeadlessMorvane.h"
#include "ParameterIds.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Wraps XML text in the binary layout JUCE uses for saved state: a 4-byte marker, a 4-byte length,
// the text and a closing zero, nine bytes more than the text.
juce::MemoryBlock stateBlock (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    const auto utf8 = xml.toRawUTF8();
    // Length in bytes, not characters, so text outside ASCII is still written whole.
    const int length = (int) std::strlen (utf8);
    out.writeInt (length);
    out.write (utf8, (size_t) length);
    out.writeByte (0);
    // Trims the block to the bytes written; the stream may have grown it further, and the block is
    // returned while the stream still exists.
    out.flush();
    return block;
}

// Holds the plug-in and its headless twin and sends each call to both. The plug-in is the
// reference: tests state no expected values, only that the two agree.
struct Pair
{
    MorvaneAudioProcessor processor;
    HeadlessMorvane headless;

    void set (const char* id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // The plug-in gets a normalised value, as from a host, while the twin gets the plain one.
        // For a decay of -4 the conversion here already clamps to the range, so the twin has to
        // clamp by itself to stay equal.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        headless.setValue (id, plain);
    }

    void restore (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
        headless.setState (block.getData(), (int) block.getSize());
    }

    // Every value, the saved state byte for byte, and the engine record.
    void expectSame (const std::string& when)
    {
        SCOPED_TRACE (when);
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto* twin = headless.findParameter (ranged->getParameterID());
            // A failed assertion leaves only this function; the calling test goes on to its next
            // step.
            ASSERT_NE (twin, nullptr) << ranged->getParameterID();
            // Plain and normalised values are compared exactly, so a different order of rounding
            // in the twin counts as a difference.
            EXPECT_EQ (processor.apvts.getRawParameterValue (ranged->getParameterID())->load(), twin->raw) << ranged->getParameterID();
            EXPECT_EQ (ranged->getValue(), twin->getValue()) << ranged->getParameterID();
        }
        juce::MemoryBlock a, b;
        processor.getStateInformation (a);
        headless.getState (b);
        EXPECT_EQ (a.toString(), b.toString());
        EXPECT_TRUE (a == b);
    }
};

// Applies the edits to a fresh pair and returns the XML the plug-in saves, the reverse of
// stateBlock: it skips the 8 header bytes and drops the closing zero, hence size minus 9.
juce::String savedDocument (const std::function<void (Pair&)>& edit)
{
    Pair pair;
    edit (pair);
    juce::MemoryBlock block;
    pair.processor.getStateInformation (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}
} // namespace

TEST (HeadlessMorvane, ParametersAndPresetsAsInAHost)
{
    Pair pair;
    pair.expectSame ("new");
    // The order matters. Preset 7 is chosen again after edits, so both must agree on what a
    // repeated choice does to them; 26.4 rounds to 26, and 100 later clamps to the same preset.
    const std::vector<std::pair<const char*, float>> moves {
        { mv::ids::decay, 2.03f },  { mv::ids::mix, 37.3f },          { mv::ids::verbAlgo, 7.0f },
        { mv::ids::roomSize, 150.0f }, { mv::ids::inHiCut, 3000.0f }, { mv::ids::verbAlgo, 7.0f },
        { mv::ids::decay, -4.0f },  { mv::ids::verbAlgo, 26.4f },     { mv::ids::pageNum, 1.0f },
        { mv::ids::wander, 0.3f },  { mv::ids::verbAlgo, 100.0f },    { mv::ids::modRate, 0.0213f },
    };
    for (const auto& [id, value] : moves)
    {
        pair.set (id, value);
        // Checked after each move, so a failure names the first one where the two part.
        pair.expectSame (std::string (id) + " = " + std::to_string (value));
    }
}

TEST (HeadlessMorvane, RestoresEveryKindOfDocumentAsThePlugInDoes)
{
    // A document as the plug-in really saves it, with edits made after the preset choice. The
    // second entry below is the same text under another root tag.
    const auto edited = savedDocument ([] (Pair& p) {
        p.set (mv::ids::verbAlgo, 12.0f);
        p.set (mv::ids::decay, 4.2f);
        p.set (mv::ids::eqHiCut, 5000.0f);
    });
    const juce::String documents[] = {
        edited,
        edited.replace ("PARAMS", "OTHER"),
        // The preset last, after values it would overwrite.
        "<PARAMS><PARAM id=\"decay\" value=\"9.5\"/><PARAM id=\"mix\" value=\"20\"/><PARAM id=\"verbAlgo\" value=\"20\"/></PARAMS>",
        "<PARAMS><PARAM id=\"verbAlgo\" value=\"3\"/><PARAM id=\"roomSize\" value=\"12.5\"/></PARAMS>",
        // Damaged and strange values, duplicates, unknown IDs, a missing value, text.
        "<PARAMS><PARAM id=\"decay\" value=\"nan\"/><PARAM id=\"mix\" value=\"1e999\"/><PARAM id=\"width\" value=\"-40\"/>"
        "<PARAM id=\"diffusion\" value=\"12abc\"/><PARAM id=\"width\" value=\"70\"/><PARAM id=\"nothing\" value=\"3\"/>"
        "<PARAM id=\"preDelay\"/><PARAM id=\"modDepth\" value=\"33\" extra=\"kept\"/>some text<OTHER id=\"mix\" value=\"5\"/></PARAMS>",
        "<PARAMS/>",
        // Beyond the range where the value already is: the document keeps its text.
        "<PARAMS><PARAM id=\"mix\" value=\"100\"/></PARAMS>",
        "<PARAMS><PARAM id=\"mix\" value=\"250\"/></PARAMS>",
        "<PARAMS><PARAM id=\"verbAlgo\" value=\"0\"/></PARAMS>",
        "<PARAMS><PARAM id=\"verbAlgo\" value=\"26.7\"/><PARAM id=\"pageNum\" value=\"1\"/><PARAM id=\"dcCut\" value=\"80\"/></PARAMS>",
    };
    // One pair serves the whole list, so each restore starts from what the previous document left,
    // and a value a document omits shows how both treat it. The mix of 55 gives the first restore
    // an edit to deal with.
    Pair pair;
    pair.set (mv::ids::mix, 55.0f);
    for (const auto& document : documents)
    {
        pair.restore (stateBlock (document));
        pair.expectSame (document.substring (0, 120).toStdString());
        // An edit after the restore shows that parameters and saved state are still connected on
        // both sides.
        pair.set (mv::ids::decay, 3.0f);
        pair.expectSame ("then decay 3 s");
    }
    for (const auto* damaged : { "", "<PARAMS", "\xff\xfe" })
    {
        // stateBlock gives these a proper header and length, so the damage lies in the text alone.
        pair.restore (stateBlock (damaged));
        pair.expectSame ("damaged");
    }
}

TEST (HeadlessMorvane, RendersTheSamplesOfThePlugIn)
{
    constexpr int blockSize = 256;
    Pair pair;
    pair.set (mv::ids::verbAlgo, 4.0f);
    pair.set (mv::ids::colorWarmth, 40.0f);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout has to be set before prepareToPlay, which prepares for the buses in force. The 1
    // passed to the twin matches the mono input.
    pair.processor.setBusesLayout (layout);
    pair.processor.prepareToPlay (44100.0, blockSize);
    pair.headless.prepare (44100.0, blockSize, 1);

    juce::Random random (5);
    // Built by a separate pair, so making the state does not touch the two under test.
    const auto saved = stateBlock (savedDocument ([] (Pair& p) { p.set (mv::ids::verbAlgo, 20.0f); }));
    juce::MidiBuffer midi;
    for (int block = 0; block < 600; ++block)
    {
        if (block == 100)
            pair.set (mv::ids::roomSize, 80.0f);
        if (block == 200)
            pair.set (mv::ids::verbAlgo, 9.0f);
        if (block == 300)
            pair.restore (saved);
        // A sweep with one change per block, from 2000 Hz at block 400 to 11500 Hz at block 419.
        if (block >= 400 && block < 420)
            pair.set (mv::ids::eqHiCut, 2000.0f + 500.0f * (float) (block - 400));

        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        a.clear();
        // Noise plays in blocks 0 to 149 and 250 to 349, on the left only. The preset change at
        // 200 therefore meets a ringing tail, and the restore at 300 meets live input.
        if (block < 150 || (block >= 250 && block < 350))
            for (int i = 0; i < blockSize; ++i)
                a.setSample (0, i, random.nextFloat() - 0.5f);
        // Copied before either side runs, because both process in place.
        b.makeCopyOf (a);
        pair.processor.processBlock (a, midi);
        pair.headless.process (b);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * blockSize), 0)
                << "block " << block << ", channel " << c;
    }
    // Processing must not have altered values or saved state on one side only.
    pair.expectSame ("after the render");
}
