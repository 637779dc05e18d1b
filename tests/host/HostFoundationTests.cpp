/*
 * Checks what a host learns about the plug-in through JUCE's VST3 hosting: its listing,
 * parameters, channel layouts, fixed answers and audio output. Tests get a description or an
 * instance of their own from the hosted helpers. Parameters are matched by position against the
 * expectedParameters table, with the bypass after them, so reordering or inserting one means
 * updating the table and the fixed index used for the value text.
 */
#include "HostedPlugin.h"
#include "support/ParameterTable.h"

#include <gtest/gtest.h>

TEST (HostFoundation, ListsThePluginAsAnEffect)
{
    const auto description = hosted::describe();
    EXPECT_EQ (description.name, "Morvane");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST (HostFoundation, SeesTheParametersThenBypass)
{
    auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), (int) expectedParameters.size() + 1);

    for (size_t i = 0; i < expectedParameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        auto* parameter = parameters[(int) i];
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), expected.label);
        // Hosts see defaults on a 0 to 1 scale: a range of 0.1 to 12 with default 1.5 gives 1.4 /
        // 11.9, about 0.118.
        const float normalisedDefault = (expected.defaultValue - expected.start) / (expected.end - expected.start);
        EXPECT_NEAR (parameter->getDefaultValue(), normalisedDefault, 1.0e-6f);
        // An entry with no choices is continuous, and its step count is not checked.
        if (expected.choices > 0)
        {
            EXPECT_EQ (parameter->getNumSteps(), expected.choices);
        }
    }
    EXPECT_EQ (parameters.getLast()->getName (100), "Bypass");
    // A host's lanes and menus list parameters by name: no two may read alike.
    juce::StringArray names;
    for (auto* parameter : parameters)
        names.add (parameter->getName (100));
    // The comparison ignores case, so "Mix" and "MIX" would count as one name and make the list
    // shorter than the parameters.
    names.removeDuplicates (true);
    EXPECT_EQ (names.size(), parameters.size());
    EXPECT_EQ (parameters[0]->getName (100), "Algorithm");
}

TEST (HostFoundation, HostValueMapsLinearly)
{
    auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);
    // Taken by position; the name check below shows that index 10 is still the intended parameter.
    auto* hiFreq = plugin->getParameters()[10];
    // Halfway tells a linear range from a skewed one: 1 to 20 kHz, for example, has its linear
    // midpoint at 10.5.
    hiFreq->setValueNotifyingHost (0.5f);
    hosted::pumpMessages();
    EXPECT_EQ (hiFreq->getName (100), "Hi Damp Freq");
    EXPECT_EQ (hiFreq->getCurrentValueAsText(), "10.5 kHz");
}

TEST (HostFoundation, AcceptsOnlyStereoOutWithStereoOrMonoIn)
{
    auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);
    using Set = juce::AudioChannelSet;
    struct Case { Set input, output; bool accepted; };
    // The refused pairs have equal inputs and outputs, so matching channel counts alone are not
    // enough.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.input.getDescription() + " -> " + c.output.getDescription()).toStdString());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (HostFoundation, AnswersTailLatencyMidiAndPrograms)
{
    auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_GT (plugin->getTailLengthSeconds(), 1.0);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    // JUCE's VST3 hosting lists programs only through a program-change parameter,
    // which a plug-in with one program does not have; the list itself is read
    // from the module by the descriptor tests.
    EXPECT_LE (plugin->getNumPrograms(), 1);
    EXPECT_TRUE (plugin->hasEditor());
}

TEST (HostFoundation, PreparedInstanceProcessesFiniteAudio)
{
    auto plugin = hosted::load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        // processBlock writes its output over the input, so the buffer is refilled for each block.
        // Only the very first sample is a click; the other 40 blocks' worth of input, about 0.2 s,
        // is silence in which the tail is checked.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (channel, i, block == 0 && i == 0 ? 1.0f : 0.0f);
        plugin->processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
    }
    plugin->releaseResources();
}
