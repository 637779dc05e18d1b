#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "ParameterIds.h"
#include "PlatePresets.h"
#include "TailLength.h"

#include <optional>
#include <utility>

namespace
{
const char* const reactiveParameters[] = { mv::ids::verbAlgo, mv::ids::inHiCut, mv::ids::inLoCut,
                                           mv::ids::eqHiCut, mv::ids::eqLoCut };
} // namespace

MorvaneAudioProcessor::ChainParameters::ChainParameters (juce::AudioProcessorValueTreeState& state)
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = state.getRawParameterValue (mv::chainSettingFields[i].first);
}

ChainSettings MorvaneAudioProcessor::ChainParameters::read (const mv::AudioThreadRequests& requests) const noexcept
{
    const unsigned epoch = requests.readRestoreEpoch();
    ChainSettings settings;
    mv::fillChainSettings (settings, [this] (std::size_t i) { return values[i]->load (std::memory_order_relaxed); });
    // Odd while a restore writes parameters; changed if one began meanwhile.
    std::atomic_thread_fence (std::memory_order_acquire);
    settings.whole = (epoch & 1u) == 0 && requests.readRestoreEpoch() == epoch;
    return settings;
}

MorvaneAudioProcessor::MorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout()),
      chainParameters (apvts)
{
    for (auto* id : reactiveParameters)
        apvts.addParameterListener (id, this);

    loadPreset ((int) apvts.getRawParameterValue (mv::ids::verbAlgo)->load());

    if (wrapperType == wrapperType_LV2 || wrapperType == wrapperType_VST3)
        quietMessageThread.emplace();
}

MorvaneAudioProcessor::~MorvaneAudioProcessor()
{
    // A host may destroy the instance from its own thread while the plug-in's
    // message thread delivers a preset's values (handleAsyncUpdate): wait until
    // that thread is between messages, so that nothing of this object is in use
    // there, and make sure nothing more is delivered.
    std::optional<juce::MessageManagerLock> betweenMessages;
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && ! messages->isThisTheMessageThread())
        betweenMessages.emplace();
    cancelPendingUpdate();
    quietMessageThread.reset();
    for (auto* id : reactiveParameters)
        apvts.removeParameterListener (id, this);
}

const juce::String MorvaneAudioProcessor::getName() const { return "Morvane"; }

void MorvaneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The cut-offs as the parameters hold them: the chain starts at them.
    for (const auto& [id, cut] : mv::cutoffParameters)
        requests.setCutoff (cut, apvts.getRawParameterValue (id)->load());
    chain.prepare (sampleRate, samplesPerBlock, getTotalNumOutputChannels(), chainParameters.read (requests));
}

void MorvaneAudioProcessor::releaseResources() {}

void MorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    chain.process (buffer, getTotalNumInputChannels(), getTotalNumOutputChannels(), chainParameters.read (requests));
}

double MorvaneAudioProcessor::getTailLengthSeconds() const
{
    return mv::tailLengthSeconds (apvts.getRawParameterValue (mv::ids::preDelay)->load(),
                                  apvts.getRawParameterValue (mv::ids::decay)->load(),
                                  apvts.getRawParameterValue (mv::ids::roomSize)->load(),
                                  apvts.getRawParameterValue (mv::ids::diffusion)->load());
}

bool MorvaneAudioProcessor::acceptsMidi() const { return false; }
bool MorvaneAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* MorvaneAudioProcessor::createEditor()
{
    return new MorvaneAudioProcessorEditor (*this, apvts);
}

bool MorvaneAudioProcessor::hasEditor() const { return true; }

// LV2 hosts list a plug-in's programs as its presets, so there the 27 factory
// presets are the programs and loading one chooses it as the editor's menu does.
// The other formats keep a single program: a VST3 program list would add a
// parameter that hosts and saved automation do not expect.
bool MorvaneAudioProcessor::presetsArePrograms() const noexcept { return wrapperType == wrapperType_LV2; }
int MorvaneAudioProcessor::getNumPrograms() { return presetsArePrograms() ? mv::numPlatePresets : 1; }
int MorvaneAudioProcessor::getCurrentProgram() { return presetsArePrograms() ? getPresetIndex() : 0; }

void MorvaneAudioProcessor::setCurrentProgram (int index)
{
    if (presetsArePrograms())
        choosePreset (index);
}

// The single program needs a name: hosts and validators refuse an unnamed one.
const juce::String MorvaneAudioProcessor::getProgramName (int index)
{
    if (! presetsArePrograms())
        return "Default";
    return juce::isPositiveAndBelow (index, mv::numPlatePresets) ? mv::platePresetNameList()[index] : juce::String();
}
void MorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

bool MorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto input = layouts.getMainInputChannelSet();
    return output == juce::AudioChannelSet::stereo()
           && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MorvaneAudioProcessor();
}
