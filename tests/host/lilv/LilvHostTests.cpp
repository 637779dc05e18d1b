#include "LilvHost.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "PresetNames.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

// The LV2 bundle as a lilv host (jalv, Ardour, Carla) drives it.
namespace
{
const std::string pluginUri = "https://ostrelle.audio/plugins/morvane";
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

std::string propertyOf (const juce::String& id) { return pluginUri + ":" + id.toStdString(); }

struct LilvFixture : ::testing::Test
{
    lilvhost::Host host { MORVANE_LV2_BUNDLE, pluginUri };

    std::unique_ptr<lilvhost::Instance> start()
    {
        auto instance = host.instantiate (sampleRate, blockSize);
        if (instance != nullptr && instance->isValid())
            instance->activate();
        return instance;
    }
};

// Renders seeded noise (first half of the blocks) and its tail; returns both channels.
std::vector<float> render (lilvhost::Instance& instance, unsigned seed, int blocks)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> output;
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = block < blocks / 2 ? noise (random) : 0.0f;
            right[(size_t) i] = block < blocks / 2 ? noise (random) : 0.0f;
        }
        instance.run (left.data(), right.data(), blockSize);
        output.insert (output.end(), left.begin(), left.end());
        output.insert (output.end(), right.begin(), right.end());
    }
    return output;
}

std::map<std::string, float> askAll (lilvhost::Instance& instance)
{
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    instance.askForValues();
    return instance.run (left.data(), right.data(), blockSize);
}
} // namespace

TEST_F (LilvFixture, HostListsTheFactoryPresetsByName)
{
    ASSERT_TRUE (host.foundPlugin());
    auto labels = host.presetLabels();
    std::vector<std::string> expected;
    for (const auto& name : mv::platePresetNameList())
        expected.push_back (name.toStdString());
    std::sort (labels.begin(), labels.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (labels, expected); // 27 presets, and no "Default" that does nothing
}

TEST_F (LilvFixture, PatchGetIsAnsweredInTheSameRun)
{
    auto instance = start();
    ASSERT_TRUE (instance != nullptr && instance->isValid());
    const auto all = askAll (*instance);
    EXPECT_EQ (all.size(), 34u);
    EXPECT_FLOAT_EQ (all.at (propertyOf ("decay")), 1.4f); // "Classic Plate S", not 0
    EXPECT_FLOAT_EQ (all.at (propertyOf ("mix")), 100.0f);
    EXPECT_FLOAT_EQ (all.at (propertyOf ("verbAlgo")), 0.0f);

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    instance->setValue (propertyOf ("colorAir"), 30.0f);
    instance->askForValues (propertyOf ("colorAir"));
    const auto one = instance->run (left.data(), right.data(), blockSize);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_FLOAT_EQ (one.at (propertyOf ("colorAir")), 30.0f);

    // Nothing asked, nothing changed: nothing sent.
    EXPECT_TRUE (instance->run (left.data(), right.data(), blockSize).empty());
}

// A preset from the host's menu: Algorithm and what it writes, as the editor's
// menu does; the controls a preset does not set keep their values.
TEST_F (LilvFixture, LoadingAPresetDoesWhatTheEditorsMenuDoes)
{
    auto instance = start();
    ASSERT_TRUE (instance != nullptr && instance->isValid());
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    instance->setValue (propertyOf ("colorAir"), 40.0f);
    instance->setValue (propertyOf ("decay"), 9.0f);
    instance->run (left.data(), right.data(), blockSize);
    ASSERT_TRUE (host.loadPreset (*instance, "Dark Plate L"));
    const auto hosted = askAll (*instance);

    MorvaneAudioProcessor processor;
    {
        std::unique_ptr<MorvaneAudioProcessorEditor> editor (static_cast<MorvaneAudioProcessorEditor*> (processor.createEditor()));
        for (auto [id, value] : { std::pair { "colorAir", 40.0f }, std::pair { "decay", 9.0f } })
            processor.apvts.getParameter (id)->setValueNotifyingHost (processor.apvts.getParameter (id)->convertTo0to1 (value));
        editor->getPresetMenu().setSelectedId (9); // "Dark Plate L"
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    ASSERT_EQ (hosted.size(), 34u);
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged->getParameterID();
        SCOPED_TRACE (id);
        const auto range = ranged->getNormalisableRange().getRange();
        ASSERT_EQ (hosted.count (propertyOf (id)), 1u);
        EXPECT_NEAR (hosted.at (propertyOf (id)), ranged->convertFrom0to1 (ranged->getValue()), 1.0e-5f * range.getLength());
    }
    EXPECT_FLOAT_EQ (hosted.at (propertyOf ("verbAlgo")), 8.0f);
    EXPECT_FLOAT_EQ (hosted.at (propertyOf ("colorAir")), 40.0f);
}

// Hosts deactivate and activate again before an export: from then on the output
// is a fresh instance's, bit for bit.
TEST_F (LilvFixture, ReactivatedInstanceRendersAsAFreshOne)
{
    constexpr int blocks = 400;
    auto fresh = start();
    ASSERT_TRUE (fresh != nullptr && fresh->isValid());
    const auto expected = render (*fresh, 7, blocks);

    auto used = start();
    render (*used, 99, blocks / 2); // history: a tail, modulation phase, ramps
    used->deactivate();
    used->activate();
    const auto again = render (*used, 7, blocks);

    ASSERT_EQ (again.size(), expected.size());
    size_t differing = 0, first = expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (again[i] != expected[i])
            first = std::min (first, i), ++differing;
    EXPECT_EQ (differing, 0u) << "first at block " << first / (2 * blockSize) << ", sample " << first % blockSize;
    EXPECT_GT (*std::max_element (expected.begin(), expected.end()), 0.01f);
}

// A host that sets Algorithm hears, in the same run, every value the preset wrote.
TEST_F (LilvFixture, HostHearsWhatAPresetWritesInTheSameRun)
{
    auto instance = start();
    ASSERT_TRUE (instance != nullptr && instance->isValid());
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    instance->run (left.data(), right.data(), blockSize); // the start-up report
    instance->setValue (propertyOf ("verbAlgo"), 8.0f);   // "Dark Plate L"
    const auto heard = instance->run (left.data(), right.data(), blockSize);
    EXPECT_EQ (heard.count (propertyOf ("verbAlgo")), 0u); // the host's own change is not echoed
    ASSERT_EQ (heard.count (propertyOf ("decay")), 1u);
    EXPECT_FLOAT_EQ (heard.at (propertyOf ("decay")), 4.0f);
    EXPECT_EQ (heard.size(), 18u);
}

// A host instantiates and cleans up at any pace (at once, activated, a moment
// later, while the first instance's notifications still run on the plug-in's
// message thread), alone and while another instance runs audio.
TEST_F (LilvFixture, InstancesComeAndGoAtAnyPace)
{
    auto rounds = [this] (int count) {
        for (int round = 0; round < count; ++round)
        {
            SCOPED_TRACE (round);
            auto instance = host.instantiate (sampleRate, blockSize);
            ASSERT_TRUE (instance != nullptr && instance->isValid());
            if (round % 3 == 1)
                instance->activate();
            if (round % 3 == 2)
                std::this_thread::sleep_for (std::chrono::milliseconds (round % 7));
            instance.reset();
        }
    };
    rounds (60);

    auto busy = start();
    ASSERT_TRUE (busy != nullptr && busy->isValid());
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        std::vector<float> left ((size_t) blockSize, 0.1f), right ((size_t) blockSize, -0.1f);
        while (! stop.load())
            busy->run (left.data(), right.data(), blockSize);
    });
    rounds (60);
    stop = true;
    audio.join();
}

// Hosts are offered the 26 controls VST3 hosts automate; the editor's page and the
// seven internal values are not controls, yet a session's state keeps them.
TEST_F (LilvFixture, OnlyTheAutomatableParametersAreControlsAndTheStateKeepsTheRest)
{
    MorvaneAudioProcessor processor;
    std::vector<std::string> automatable;
    for (auto* parameter : processor.getParameters())
        if (parameter->isAutomatable())
            automatable.push_back (propertyOf (dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID()));
    auto offered = host.writableProperties();
    std::sort (offered.begin(), offered.end());
    std::sort (automatable.begin(), automatable.end());
    EXPECT_EQ (automatable.size(), 26u);
    EXPECT_EQ (offered, automatable);

    auto first = start(), second = start();
    ASSERT_TRUE (first != nullptr && second != nullptr);
    ASSERT_TRUE (host.loadPreset (*first, "Dark Plate L"));
    const auto expected = askAll (*first);
    ASSERT_TRUE (host.copyState (*first, *second));
    const auto restored = askAll (*second);
    for (const char* internal : { "inDamp", "tankDamp", "outDamp", "dcCut", "spinDiff", "spinLim", "wander", "verbAlgo" })
    {
        SCOPED_TRACE (internal);
        ASSERT_EQ (restored.count (propertyOf (internal)), 1u);
        EXPECT_FLOAT_EQ (restored.at (propertyOf (internal)), expected.at (propertyOf (internal)));
    }
    EXPECT_FLOAT_EQ (restored.at (propertyOf ("verbAlgo")), 8.0f);
}
