/*
 * Compares the parameters a host sees with a table of expected attributes, then sends normalised
 * values through the host's route and reads back the plain ones. Position counts as well as
 * content, since the list is walked by index beside the table. Each test gets a new processor from
 * the fixture, so a value set in one does not reach another.
 */
#include "PluginProcessor.h"
#include "support/ParameterTable.h"

#include <gtest/gtest.h>

namespace
{
class ParameterLayoutTest : public ::testing::Test
{
protected:
    MorvaneAudioProcessor processor;
    // Bound to the processor above, which must stay declared first: members are initialised in
    // order of declaration.
    const juce::Array<juce::AudioProcessorParameter*>& parameters = processor.getParameters();
};
} // namespace

TEST_F (ParameterLayoutTest, HostSeesEveryParameterInOrderWithItsAttributes)
{
    // Stops the test on a mismatch, because the loop indexes both lists with the same number.
    ASSERT_EQ (parameters.size(), (int) expectedParameters.size());

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        auto* parameter = parameters[(int) i];
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expected.id);
        EXPECT_EQ (withId->getVersionHint(), 1);
        // 100 is the longest name allowed, large enough that names are not cut short.
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), expected.label);
        EXPECT_EQ (parameter->isMetaParameter(), expected.meta);
        // The editor's page and the engine values a preset writes stay out of automation.
        const bool hostAutomates = juce::String (expected.id) != "pageNum" && ! juce::String (expected.name).startsWith ("_i_");
        EXPECT_EQ (parameter->isAutomatable(), hostAutomates);
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.start);
        EXPECT_FLOAT_EQ (range.end, expected.end);
        // The default is stored normalised, so it is mapped back to plain units before the
        // comparison.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);

        // A count of 0 in the table marks a continuous parameter, which takes the other branch.
        if (expected.choices > 0)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
            ASSERT_NE (choice, nullptr);
            EXPECT_EQ (choice->choices.size(), expected.choices);
        }
        else
        {
            ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
            // An interval of 0 means values are not snapped to steps, and a skew of 1 means no
            // curve.
            EXPECT_EQ (range.interval, 0.0f);
            EXPECT_EQ (range.skew, 1.0f);
            // Linear everywhere: a host's v always means start + v * (end - start).
            for (float v : { 0.0f, 0.25f, 0.5f, 0.9f, 1.0f })
                EXPECT_NEAR (ranged->convertFrom0to1 (v), expected.start + v * (expected.end - expected.start),
                             1.0e-4f * (expected.end - expected.start));
        }
    }
}

TEST_F (ParameterLayoutTest, NormalisedValuesMapLinearlyAndChoicesRoundToNearest)
{
    struct Case { const char* id; float normalised; float expected; };
    // Choices round to the nearest index: 0.49 x 26 = 12.74 gives 13, the same as 0.5, and a page
    // of 0.6 gives 1. The decay rows go outside 0 to 1 and must end at the limits 12 and 0.1.
    const Case cases[] = {
        { "dampingHiFreq", 0.5f, 10500.0f },
        { "inLoCut", 0.5f, 510.0f },
        { "verbAlgo", 0.5f, 13.0f },
        { "verbAlgo", 0.49f, 13.0f },
        { "verbAlgo", 1.0f, 26.0f },
        { "pageNum", 0.6f, 1.0f },
        { "pageNum", 0.4f, 0.0f },
        { "decay", 1.7f, 12.0f },  // clamped before mapping
        { "decay", -3.0f, 0.1f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " <- " + std::to_string (c.normalised));
        auto* parameter = processor.apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        // Set directly and not through convertTo0to1, which would clamp the out-of-range rows
        // before the parameter saw them.
        parameter->setValueNotifyingHost (c.normalised);
        // The raw value holds plain units, for a choice its index as a float.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (c.id)->load(), c.expected);
    }
}

TEST_F (ParameterLayoutTest, ChoiceListsHoldThePresetNamesAndPages)
{
    auto* algorithm = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("verbAlgo"));
    ASSERT_NE (algorithm, nullptr);
    // First, middle and last of the 27 entries, enough to notice a shifted or shortened list.
    EXPECT_EQ (algorithm->choices[0], "Classic Plate S");
    EXPECT_EQ (algorithm->choices[13], "Modern Plate M");
    EXPECT_EQ (algorithm->choices[26], "Lo-Fi Plate L");

    auto* page = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("pageNum"));
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->choices, juce::StringArray ({ "Front", "Advanced" }));
}
