/*
 * Checks that plugin state survives saving and loading, and that damaged or odd blocks leave the
 * parameters with usable values. The tests take a block from stateOf or build one by hand with
 * blockFromXml, pass it to setStateInformation, then look at the parameters through allValues or
 * the raw values in apvts. A block is a 4-byte magic number, a 4-byte little-endian text length,
 * the XML text and one zero byte; xmlTextOf and blockFromXml both depend on that layout and have
 * to change with it. Each test makes its own processor, so no state carries over between tests.
 */
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
juce::MemoryBlock stateOf (MorvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Skips the 8 header bytes and leaves out the final zero, hence the size minus 9. The block must
// hold at least those 9 bytes, or the length passed on would be negative.
juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// Stands for "declare the real length". It has to lie outside the lengths the tests declare on
// purpose, because 0 and -5 must be written as given.
constexpr int actualLength = INT_MIN;

juce::MemoryBlock blockFromXml (const juce::String& xml, int declaredLength = actualLength)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    const auto utf8 = xml.toRawUTF8();
    const int length = (int) std::strlen (utf8);
    out.writeInt (declaredLength == actualLength ? length : declaredLength);
    out.write (utf8, (size_t) length);
    out.writeByte (0);
    // While the stream is open the block can be larger than what was written. Flushing trims it,
    // so the returned size counts only written bytes.
    out.flush();
    return block;
}

// Normalised values in the processor's own parameter order, so lists from two instances can be
// compared index by index.
std::vector<float> allValues (MorvaneAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

TEST (State, BlockLayoutOfANewInstance)
{
    MorvaneAudioProcessor processor;
    const auto block = stateOf (processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    // The magic number 0x21324356, stored low byte first.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The declared length covers the text alone, neither the 8 header bytes nor the closing zero.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlTextOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        ids.add (child->getStringAttribute ("id"));
    }
    // The comparison includes the order: ids are sorted by character code, so capitals come before
    // small letters and "inLoCut" precedes "inputGain". A new parameter needs its id added here at
    // its sorted place.
    const juce::StringArray sorted { "colorAir", "colorWarmth", "dampingHiFreq", "dampingHiMult", "dampingLoFreq",
                                     "dampingLoMult", "dcCut", "decay", "diffusion", "earlyLvl", "earlySend", "eqHiCut",
                                     "eqLoCut", "focusRecovery", "focusStrength", "inDamp", "inHiCut", "inLoCut",
                                     "inputGain", "lateLvl", "mix", "modDepth", "modRate", "outDamp", "outputGain",
                                     "pageNum", "preDelay", "roomSize", "spinDiff", "spinLim", "tankDamp", "verbAlgo",
                                     "wander", "width" };
    EXPECT_EQ (ids, sorted);
}

TEST (State, RoundTripOfAnEditedPresetKeepsEveryEdit)
{
    ProcessorRig source;
    // The preset is chosen before the edits, so that they are made on top of it and the saved
    // state differs from the plain preset.
    source.set ("verbAlgo", 8.0f);
    const std::pair<const char*, float> edits[] = { { "decay", 6.25f }, { "roomSize", 71.0f }, { "eqHiCut", 9100.0f },
                                                    { "inLoCut", 140.0f }, { "lateLvl", 0.4f }, { "earlyLvl", 0.2f },
                                                    { "width", 55.0f }, { "mix", 33.0f }, { "pageNum", 1.0f },
                                                    { "spinLim", 7.0f }, { "colorWarmth", 12.0f } };
    for (auto [id, value] : edits)
        source.set (id, value);
    const auto block = stateOf (*source.processor);

    ProcessorRig restored;
    restored.processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (*restored.processor), allValues (*source.processor));

    // The restored values land once the wet path has faded out.
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 2; ++b)
    {
        buffer.clear();
        restored.process (buffer);
    }
    const auto& engine = restored.processor->getPlateParams();
    // Neither inDamp nor dcCut is among the edits, so these two show that the preset reached the
    // engine, while decay and roomSize show that the edits did. The engine holds room size as a
    // fraction: 71 becomes 0.71.
    EXPECT_FLOAT_EQ (engine.inDamp, 0.6f); // Dark Plate L's internal values
    EXPECT_FLOAT_EQ (engine.dcCut, 20.0f);
    EXPECT_FLOAT_EQ (engine.decay, 6.25f);
    EXPECT_FLOAT_EQ (engine.roomSize, 0.71f);

    // Restoring the same block again (same preset) changes nothing.
    restored.processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (*restored.processor), allValues (*source.processor));
}

TEST (State, OtherRootTagIsAcceptedAndKept)
{
    MorvaneAudioProcessor processor;
    const auto block = blockFromXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <SOMETHING><PARAM id=\"mix\" value=\"25\"/></SOMETHING>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.apvts.getRawParameterValue ("mix")->load(), 25.0f);
    EXPECT_TRUE (xmlTextOf (stateOf (processor)).contains ("<SOMETHING>"));
}

TEST (State, DamagedBlocksChangeNothing)
{
    MorvaneAudioProcessor processor;
    // Moves mix away from the 10 that the blocks below carry, so a block accepted by mistake would
    // show up as a changed value.
    processor.apvts.getParameter ("mix")->setValueNotifyingHost (0.42f);
    const auto before = allValues (processor);
    const auto valid = blockFromXml ("<PARAMS><PARAM id=\"mix\" value=\"10\"/></PARAMS>");

    std::vector<juce::MemoryBlock> damaged;
    // In order: an empty block, a header without text, a wrong first magic byte, a declared length
    // of 0, a negative length, text that is not XML, and a root element left open. The index
    // printed on failure counts from 0 in this order.
    damaged.emplace_back();
    damaged.emplace_back (valid.getData(), 8);
    auto badMagic = valid;
    static_cast<char*> (badMagic.getData())[0] = 'X';
    damaged.push_back (badMagic);
    damaged.push_back (blockFromXml ("<PARAMS><PARAM id=\"mix\" value=\"10\"/></PARAMS>", 0));
    damaged.push_back (blockFromXml ("<PARAMS><PARAM id=\"mix\" value=\"10\"/></PARAMS>", -5));
    damaged.push_back (blockFromXml ("this is not xml at all"));
    damaged.push_back (blockFromXml ("<PARAMS><PARAM id=\"mix\" value=\"10\"/>"));

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        processor.setStateInformation (damaged[i].getData(), (int) damaged[i].getSize());
        EXPECT_EQ (allValues (processor), before) << "case " << i;
    }
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (allValues (processor), before);
}

TEST (State, ValuesAreClampedUnknownIgnoredAndNeverNonFinite)
{
    // Finite values beyond a range stop at its edge: 5000 gives a mix of 100 and -7 a decay of
    // 0.1. An infinite or overflowing mix is expected at 0 instead, not at its upper limit.
    // Leading spaces and trailing text are tolerated, so " 7.25dB" reads as 7.25.
    struct Case { const char* value; const char* id; float expected; };
    const Case cases[] = {
        { "5000", "mix", 100.0f },   { "-7", "decay", 0.1f },  { "abc", "inputGain", 0.0f },
        { "nan", "outputGain", 0.0f }, { "inf", "mix", 0.0f }, { "-inf", "focusRecovery", 10.0f },
        { "1e3", "preDelay", 250.0f }, { "12.5", "colorAir", 12.5f }, { "1e999999999999", "mix", 0.0f },
        { "-1e-99999999999", "inputGain", 0.0f }, { ".5", "dampingHiMult", 0.5f }, { " 7.25dB", "preDelay", 7.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + "=" + c.value);
        // A new instance for each case, so a value left by the case before cannot make this one
        // pass.
        MorvaneAudioProcessor processor;
        const auto block = blockFromXml (juce::String ("<PARAMS><PARAM id=\"") + c.id + "\" value=\"" + c.value
                                         + "\"/><PARAM id=\"unknown\" value=\"3\"/><OTHER/></PARAMS>");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        const float value = processor.apvts.getRawParameterValue (c.id)->load();
        EXPECT_TRUE (std::isfinite (value));
        EXPECT_FLOAT_EQ (value, c.expected);
    }
}

TEST (State, MissingParametersKeepTheirValues)
{
    MorvaneAudioProcessor processor;
    processor.apvts.getParameter ("width")->setValueNotifyingHost (0.25f);
    const auto block = blockFromXml ("<PARAMS><PARAM id=\"mix\" value=\"10\"/></PARAMS>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    // Only mix is in the block. Width keeps what was set by hand, 0.25 normalised or 25 plain, and
    // decay keeps the 1.4 a new instance starts with.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("mix")->load(), 10.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("width")->load(), 25.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("decay")->load(), 1.4f);
}

TEST (State, TextThatIsNotUtf8IsIgnored)
{
    // A block cut inside a multi-byte sequence once made the XML reader run past the end.
    MorvaneAudioProcessor processor;
    const auto before = allValues (processor);
    // Two of the tails stop inside a sequence: 0xe2 0x82 lacks its third byte and 0xc3 its second.
    // The bytes 0xff and 0xfe do not occur in UTF-8 at all.
    for (const char* tail : { "\xf7", "\xe2\x82", "\xc3", "\xff\xfe" })
    {
        const auto block = blockFromXml (juce::String ("<PARAMS><PARAM id=\"mix\" value=\"1\"/><PARAM id=\"damp") + juce::String::fromUTF8 ("") + "");
        juce::MemoryBlock raw (block);
        // Drops the closing zero so that the tail follows the text directly and forms the very end
        // of the block.
        raw.removeSection (raw.getSize() - 1, 1);
        raw.append (tail, std::strlen (tail));
        juce::ByteOrder::littleEndianInt (raw.getData());
        // With the zero gone, the text fills everything after the header, so 8 is subtracted here
        // rather than 9. The length field must be rewritten because the tail changed the size.
        const auto length = (juce::uint32) (raw.getSize() - 8);
        std::memcpy (static_cast<char*> (raw.getData()) + 4, &length, 4);
        processor.setStateInformation (raw.getData(), (int) raw.getSize());
        EXPECT_EQ (allValues (processor), before);
    }
}

// A declared length beyond the end of the block is not treated as damage, unlike 0 or a negative
// one: the text that is there still loads.
TEST (State, OversizedLengthReadsTheBytesPresent)
{
    MorvaneAudioProcessor processor;
    const auto block = blockFromXml ("<PARAMS><PARAM id=\"width\" value=\"12\"/></PARAMS>", 100000);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.apvts.getRawParameterValue ("width")->load(), 12.0f);
}

TEST (State, RandomlyMutatedBlocksNeverCrashOrLeaveBadValues)
{
    // A seeded mutator over valid and damaged blocks; MORVANE_FUZZ_ITERATIONS raises the count.
    const int iterations = juce::SystemStats::getEnvironmentVariable ("MORVANE_FUZZ_ITERATIONS", "20000").getIntValue();
    MorvaneAudioProcessor processor;
    const auto seedBlock = stateOf (processor);
    // The fixed seed makes a failing run repeatable with the same sequence of blocks.
    juce::Random random (20261212);
    for (int n = 0; n < iterations; ++n)
    {
        // Each round starts again from the intact block, so at most eight mutations add up. The
        // processor is reused, so its state does carry over from round to round.
        juce::MemoryBlock block (seedBlock);
        auto* bytes = static_cast<unsigned char*> (block.getData());
        const int mutations = 1 + random.nextInt (8);
        for (int m = 0; m < mutations; ++m)
        {
            const int position = random.nextInt ((int) block.getSize());
            switch (random.nextInt (4))
            {
                case 0: bytes[position] = (unsigned char) random.nextInt (256); break;
                case 1: bytes[position] ^= (unsigned char) (1 << random.nextInt (8)); break;
                // The string has 15 characters, mostly XML punctuation and pieces of numbers, and
                // the index runs from 0 to 14, so its terminator is not picked.
                case 2: bytes[position] = (unsigned char) "<>\"=/ 0-.e9nafi"[random.nextInt (15)]; break;
                // Cuts the block to between 1 byte and its present size. It must not become empty,
                // since the next position is drawn from its size, and the pointer is fetched again
                // because resizing may move the data.
                default: block.setSize ((size_t) random.nextInt ((int) block.getSize()) + 1); bytes = static_cast<unsigned char*> (block.getData()); break;
            }
        }
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
    for (auto* parameter : processor.getParameters())
    {
        EXPECT_TRUE (std::isfinite (parameter->getValue()));
        EXPECT_GE (parameter->getValue(), 0.0f);
        EXPECT_LE (parameter->getValue(), 1.0f);
    }
}
