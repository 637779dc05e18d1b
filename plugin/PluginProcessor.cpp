#include "PluginProcessor.h"
#include "ParameterIds.h"
#include "TailLength.h"

namespace
{
const char* const reactiveParameters[] = { mv::ids::verbAlgo, mv::ids::inHiCut, mv::ids::inLoCut,
                                           mv::ids::eqHiCut, mv::ids::eqLoCut };
}

MorvaneAudioProcessor::MorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout())
{
    for (auto* id : reactiveParameters)
        apvts.addParameterListener (id, this);

    loadPreset ((int) apvts.getRawParameterValue (mv::ids::verbAlgo)->load());
}

MorvaneAudioProcessor::~MorvaneAudioProcessor()
{
    for (auto* id : reactiveParameters)
        apvts.removeParameterListener (id, this);
}

const juce::String MorvaneAudioProcessor::getName() const { return "Morvane"; }

void MorvaneAudioProcessor::prepareToPlay (double, int)
{
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
}

void MorvaneAudioProcessor::releaseResources() {}

void MorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numOutputs = getTotalNumOutputChannels();
    if (! buffer.hasBeenCleared())
        for (int channel = getTotalNumInputChannels(); channel < numOutputs; ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());

    juce::AudioBuffer<float> active (buffer.getArrayOfWritePointers(),
                                     juce::jmin (numOutputs, buffer.getNumChannels()),
                                     buffer.getNumSamples());
    processActiveBlock (active);
}

void MorvaneAudioProcessor::processActiveBlock (juce::AudioBuffer<float>&) {}

double MorvaneAudioProcessor::getTailLengthSeconds() const
{
    return mv::tailLengthSeconds (apvts.getRawParameterValue (mv::ids::preDelay)->load(),
                                  apvts.getRawParameterValue (mv::ids::decay)->load(),
                                  apvts.getRawParameterValue (mv::ids::roomSize)->load());
}

bool MorvaneAudioProcessor::acceptsMidi() const { return false; }
bool MorvaneAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* MorvaneAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool MorvaneAudioProcessor::hasEditor() const { return true; }

int MorvaneAudioProcessor::getNumPrograms() { return 1; }
int MorvaneAudioProcessor::getCurrentProgram() { return 0; }
void MorvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String MorvaneAudioProcessor::getProgramName (int) { return {}; }
void MorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

void MorvaneAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void MorvaneAudioProcessor::setStateInformation (const void*, int) {}

bool MorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto input = layouts.getMainInputChannelSet();
    return output == juce::AudioChannelSet::stereo()
           && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

void MorvaneAudioProcessor::parameterChanged (const juce::String&, float) {}

void MorvaneAudioProcessor::loadPreset (int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MorvaneAudioProcessor();
}
