/*
 * Checks the conversion between parameter values and the text people read and type. The first two
 * tests call mv::valueText directly, with format for value to text and parse for the way back. The
 * others go through a real processor: ParameterFixture owns it and hands out HostField views,
 * which do the same conversions through the parameter interface a host uses. That adds what parse
 * alone does not show, namely the limits of each range and the fallback to the current value when
 * the text makes no sense.
 */
#include "PluginProcessor.h"
#include "UnitFloatParameter.h"
#include "ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using mv::ValueUnit;

// A hosted parameter's text and typed entry, as a host's value field uses them.
struct HostField
{
    // Refers to a parameter owned by the processor, so a HostField must not outlive it.
    juce::RangedAudioParameter& parameter;

    juce::String textAt (float plain) const { return parameter.getText (parameter.convertTo0to1 (plain), 0); }
    // Returns the plain value the text would lead to without setting the parameter. For text that
    // cannot be read, the result is the parameter's current value.
    float typeIn (const juce::String& typed) const { return parameter.convertFrom0to1 (parameter.getValueForText (typed)); }
};

struct ParameterFixture : ::testing::Test
{
    MorvaneAudioProcessor processor;

    // The id must exist, because the looked-up pointer is dereferenced unchecked.
    HostField field (const char* id) { return { *processor.apvts.getParameter (id) }; }
};
} // namespace

TEST (ValueText, FormatsEachUnitAsPeopleReadIt)
{
    // The less obvious cases are about rounding. 6.0499997 is rounded, not cut, to 6.05; 999.7 Hz
    // would round to 1000 and so moves up to "1.0 kHz"; and -0.01 dB loses its sign instead of
    // reading "-0.0 dB".
    struct Case { ValueUnit unit; float value; const char* text; };
    const Case cases[] = {
        { ValueUnit::seconds, 1.4f, "1.40 s" },         { ValueUnit::seconds, 12.0f, "12.00 s" },
        { ValueUnit::seconds, 6.0499997f, "6.05 s" },   { ValueUnit::milliseconds, 32.4f, "32 ms" },
        { ValueUnit::milliseconds, 605.0f, "605 ms" },  { ValueUnit::milliseconds, 0.0f, "0 ms" },
        { ValueUnit::hertz, 120.0f, "120 Hz" },         { ValueUnit::hertz, 7000.0f, "7.0 kHz" },
        { ValueUnit::hertz, 999.7f, "1.0 kHz" },        { ValueUnit::hertz, 15000.0f, "15.0 kHz" },
        { ValueUnit::hertz, 20.0f, "20 Hz" },           { ValueUnit::hertz, 0.2f, "0.20 Hz" },
        { ValueUnit::hertz, 0.02f, "0.02 Hz" },         { ValueUnit::percent, 35.2f, "35 %" },
        { ValueUnit::percent, 0.0f, "0 %" },            { ValueUnit::decibels, -3.5f, "-3.5 dB" },
        { ValueUnit::decibels, -0.01f, "0.0 dB" },      { ValueUnit::decibels, 24.0f, "24.0 dB" },
        { ValueUnit::multiplier, 0.55f, "0.55" },       { ValueUnit::plain, 2.5f, "2.50" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mv::valueText::format (c.value, c.unit), c.text) << c.value;
}

TEST (ValueText, ReadsWhatPeopleTypeAndNothingElse)
{
    // The typographic minus sign U+2212, which must be read like an ordinary hyphen.
    const auto minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    // A number without a unit is taken in the parameter's own unit; a related unit is converted,
    // so "6000 ms" gives 6 for seconds. A unit of another kind, an exponent, a decimal comma or
    // anything after the unit makes the whole entry invalid.
    struct Case { ValueUnit unit; juce::String typed; std::optional<float> value; };
    const Case cases[] = {
        { ValueUnit::seconds, "6", 6.0f },             { ValueUnit::seconds, "6 s", 6.0f },
        { ValueUnit::seconds, "6s", 6.0f },            { ValueUnit::seconds, "6000 ms", 6.0f },
        { ValueUnit::seconds, " 1.4 S ", 1.4f },       { ValueUnit::seconds, ".5", 0.5f },
        { ValueUnit::milliseconds, "0.25 s", 250.0f }, { ValueUnit::milliseconds, "32ms", 32.0f },
        { ValueUnit::hertz, "7k", 7000.0f },           { ValueUnit::hertz, "7 kHz", 7000.0f },
        { ValueUnit::hertz, "7KHZ", 7000.0f },         { ValueUnit::hertz, "7000", 7000.0f },
        { ValueUnit::hertz, "120 hz", 120.0f },        { ValueUnit::decibels, "-3.5", -3.5f },
        { ValueUnit::decibels, minus + "3.5 dB", -3.5f }, { ValueUnit::decibels, "+6dB", 6.0f },
        { ValueUnit::percent, "35 %", 35.0f },         { ValueUnit::percent, "35%", 35.0f },
        { ValueUnit::multiplier, "0.55", 0.55f },      { ValueUnit::multiplier, "0.55 x", 0.55f },
        // Not values: the caller keeps what it had.
        { ValueUnit::seconds, "", std::nullopt },      { ValueUnit::seconds, "abc", std::nullopt },
        { ValueUnit::seconds, "1.2.3", std::nullopt }, { ValueUnit::seconds, "6 Hz", std::nullopt },
        { ValueUnit::hertz, "7 ms", std::nullopt },    { ValueUnit::percent, "2,5", std::nullopt },
        { ValueUnit::decibels, "1e3", std::nullopt },  { ValueUnit::decibels, "-", std::nullopt },
        { ValueUnit::plain, "2 s", std::nullopt },     { ValueUnit::hertz, "nan", std::nullopt },
        { ValueUnit::decibels, "3 dB 4", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto value = mv::valueText::parse (c.typed, c.unit);
        // Ends the test on a mismatch, so the expected value is known to exist when it is
        // dereferenced below.
        ASSERT_EQ (value.has_value(), c.value.has_value());
        if (value)
        {
            EXPECT_FLOAT_EQ (*value, *c.value);
        }
    }
}

// Every float parameter: edges, middle and a sweep survive value -> text -> value
// within the text's precision, and text -> value -> text gives the same text.
TEST_F (ParameterFixture, EveryValueRoundTripsThroughItsText)
{
    // Without this count the test would pass if the cast below matched no parameter at all.
    int checked = 0;
    for (auto* raw : processor.getParameters())
    {
        auto* parameter = dynamic_cast<UnitFloatParameter*> (raw);
        if (parameter == nullptr)
            continue;
        SCOPED_TRACE (parameter->getParameterID());
        const HostField host { *parameter };
        const auto range = parameter->getNormalisableRange();
        // 65 evenly spaced normalised positions, with both ends of the range included.
        for (int step = 0; step <= 64; ++step)
        {
            const float plain = range.convertFrom0to1 ((float) step / 64.0f);
            const auto text = host.textAt (plain);
            const float back = host.typeIn (text);
            // Whole units, one decimal in kHz or dB, two elsewhere.
            const float precision = text.endsWith ("kHz") ? 50.0f
                                  : text.endsWith ("dB") ? 0.05f
                                  : (text.endsWith (" %") || text.endsWith ("ms") || (text.endsWith (" Hz") && plain >= 10.0f)) ? 0.5f
                                  : 0.005f;
            // The tolerance is half of the last digit shown: 7049 Hz reads "7.0 kHz" and comes
            // back as 7000, 49 away and within 50. The factor 1.001 leaves room for float rounding
            // at exact halves.
            EXPECT_NEAR (back, plain, precision * 1.001f) << text;
            EXPECT_EQ (host.textAt (back), text);
        }
        ++checked;
    }
    EXPECT_GT (checked, 0);
}

TEST_F (ParameterFixture, HostFieldsTakeTypedVariantsAndKeepTheValueOnNonsense)
{
    // Where the text is nonsense, the expected value equals the start value: "loud" leaves 12000.
    // Readable numbers beyond the range stop at its edge, so a decay of 60 gives 12 and -30 dB
    // gives -24.
    struct Case { const char* id; float start; const char* typed; float expected; };
    const Case cases[] = {
        { "decay", 3.5f, "6", 6.0f },                 { "decay", 3.5f, "6000 ms", 6.0f },
        { "decay", 3.5f, "60", 12.0f },               { "decay", 3.5f, "3.50 6", 3.5f },
        { "eqHiCut", 12000.0f, "7k", 7000.0f },       { "eqHiCut", 12000.0f, "7 kHz", 7000.0f },
        { "eqHiCut", 12000.0f, "7000", 7000.0f },     { "eqHiCut", 12000.0f, "loud", 12000.0f },
        { "inputGain", 0.0f, "-3.5", -3.5f },         { "outputGain", 0.0f, "-30 dB", -24.0f },
        { "mix", 100.0f, "35 %", 35.0f },             { "focusRecovery", 150.0f, "0.6 s", 600.0f },
        { "modRate", 0.2f, "0.8 Hz", 0.8f },          { "dampingHiMult", 0.5f, "0.25", 0.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + c.typed);
        auto* parameter = processor.apvts.getParameter (c.id);
        // Has to come before typeIn, because the current value is what unreadable text falls back
        // to.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.start));
        // The value passes through its normalised form and back. Near 12000 neighbouring floats
        // lie about 0.00098 apart, so this tolerance allows a single step there.
        EXPECT_NEAR (field (c.id).typeIn (c.typed), c.expected, 1.0e-3f);
    }
    EXPECT_EQ (field ("decay").textAt (1.4f), "1.40 s");
    EXPECT_EQ (field ("focusRecovery").textAt (605.0f), "605 ms");
    EXPECT_EQ (field ("preDelay").textAt (0.0f), "0 ms");
}

TEST_F (ParameterFixture, HostNamesTellEveryParameterApart)
{
    // Inserting reports false for a name already in the set, so the second of two equal names is
    // the one that fails.
    std::set<juce::String> names;
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (names.insert (parameter->getName (100)).second) << parameter->getName (100);
}
