// The CLAP and VST3 builds keep the same state: a project moved from one format
// to the other sounds the same.
#include "HostedPlugin.h"
#include "clap/ClapHost.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// What the VST3 component itself saved, out of JUCE's hosting wrapper.
juce::MemoryBlock componentState (juce::AudioPluginInstance& vst3)
{
    juce::MemoryBlock wrapped, component;
    vst3.getStateInformation (wrapped);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

void setComponentState (juce::AudioPluginInstance& vst3, const std::vector<uint8_t>& bytes)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    vst3.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

// Every parameter the same in both: CLAP gives a choice as its index, the rest
// normalised as VST3 does. The hosting side learns of a preset's values through
// messages, so they are given a few seconds to arrive on a busy machine.
void expectSameValues (juce::AudioPluginInstance& vst3, const claphost::Instance& clap)
{
    const auto clapParameters = clap.parameters();
    ASSERT_EQ (clapParameters.size() + 1, (size_t) vst3.getParameters().size()); // VST3 adds its bypass
    auto expectedValue = [&] (size_t i) {
        const auto& info = clapParameters[i];
        double expected = vst3.getParameters()[(int) i]->getValue();
        if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
            expected = std::round (expected * info.max_value);
        return expected;
    };
    auto allAgree = [&] {
        for (size_t i = 0; i < clapParameters.size(); ++i)
            if (std::abs (clap.value (clapParameters[i].id) - expectedValue (i)) > 1.0e-6)
                return false;
        return true;
    };
    for (int wait = 0; wait < 100 && ! allAgree(); ++wait)
        hosted::pumpMessages (20);
    for (size_t i = 0; i < clapParameters.size(); ++i)
    {
        SCOPED_TRACE (clapParameters[i].name);
        EXPECT_NEAR (clap.value (clapParameters[i].id), expectedValue (i), 1.0e-6);
    }
}
} // namespace

TEST (HostClap, Vst3AndClapSaveTheSameStateAndLoadEachOthers)
{
    claphost::Module module (MORVANE_CLAP_BUNDLE);
    ASSERT_TRUE (module.isLoaded());

    // VST3 to CLAP.
    auto vst3 = hosted::load();
    ASSERT_NE (vst3, nullptr);
    hosted::findParameter (*vst3, "Algorithm")->setValueNotifyingHost (8.0f / 26.0f);
    hosted::findParameter (*vst3, "Air")->setValueNotifyingHost (0.3f);
    hosted::findParameter (*vst3, "Decay")->setValueNotifyingHost (0.7f);
    hosted::pumpMessages();
    const auto saved = componentState (*vst3);
    ASSERT_GT (saved.getSize(), 100u);
    claphost::Instance clap (module);
    ASSERT_TRUE (clap.loadState ({ static_cast<const uint8_t*> (saved.getData()), static_cast<const uint8_t*> (saved.getData()) + saved.getSize() }));
    expectSameValues (*vst3, clap);
    // The same bytes: JUCE's VST3 wrapper only appends its own trailer (the host's
    // bypass), which the plug-in's reader ignores.
    const auto clapSaved = clap.saveState();
    ASSERT_LE (clapSaved.size(), saved.getSize());
    EXPECT_EQ (juce::MemoryBlock (clapSaved.data(), clapSaved.size()), juce::MemoryBlock (saved.getData(), clapSaved.size()));

    // CLAP to VST3.
    claphost::Instance other (module);
    ASSERT_TRUE (other.activate (48000.0, 512));
    std::vector<float> left (512), right (512);
    const auto idOf = [&other] (const char* name) {
        for (const auto& info : other.parameters())
            if (juce::String (info.name) == name)
                return info.id;
        return clap_id {};
    };
    other.process (left.data(), right.data(), 512, { { 0, idOf ("Algorithm"), 20.0 }, { 5, idOf ("MIX"), 0.35 } });
    auto second = hosted::load();
    ASSERT_NE (second, nullptr);
    setComponentState (*second, other.saveState());
    hosted::pumpMessages();
    expectSameValues (*second, other);
}
