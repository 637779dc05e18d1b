#include "PluginProcessor.h"

#include "FilterDesign.h"
#include "InputGuard.h"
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

constexpr float sendTrim = 0.25118864f;   // -12 dB
constexpr float returnTrim = 0.35481340f; // -9 dB

// Zeroes NaNs, infinities and absurd levels a faulty plug-in upstream may deliver,
// before anything hears them: they would lodge in the reverb, the focus follower
// and the output, and one sample beyond +60 dBFS would make the tail roar for seconds.
void guardInput (juce::AudioBuffer<float>& buffer, int inputChannels) noexcept
{
    for (int c = 0; c < std::min (inputChannels, buffer.getNumChannels()); ++c)
        mv::guardInput (buffer.getWritePointer (c), buffer.getNumSamples());
}

float read (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}
} // namespace

MorvaneAudioProcessor::ChainParameters::ChainParameters (juce::AudioProcessorValueTreeState& state)
    : inputGain (state.getRawParameterValue (mv::ids::inputGain)),
      mix (state.getRawParameterValue (mv::ids::mix)),
      outputGain (state.getRawParameterValue (mv::ids::outputGain)),
      focusStrength (state.getRawParameterValue (mv::ids::focusStrength)),
      focusRecovery (state.getRawParameterValue (mv::ids::focusRecovery)),
      colorAir (state.getRawParameterValue (mv::ids::colorAir)),
      colorWarmth (state.getRawParameterValue (mv::ids::colorWarmth)),
      preDelay (state.getRawParameterValue (mv::ids::preDelay)),
      decay (state.getRawParameterValue (mv::ids::decay)),
      roomSize (state.getRawParameterValue (mv::ids::roomSize)),
      width (state.getRawParameterValue (mv::ids::width)),
      diffusion (state.getRawParameterValue (mv::ids::diffusion)),
      modRate (state.getRawParameterValue (mv::ids::modRate)),
      modDepth (state.getRawParameterValue (mv::ids::modDepth)),
      dampingHiFreq (state.getRawParameterValue (mv::ids::dampingHiFreq)),
      dampingLoFreq (state.getRawParameterValue (mv::ids::dampingLoFreq)),
      dampingHiMult (state.getRawParameterValue (mv::ids::dampingHiMult)),
      dampingLoMult (state.getRawParameterValue (mv::ids::dampingLoMult)),
      earlySend (state.getRawParameterValue (mv::ids::earlySend)),
      earlyLvl (state.getRawParameterValue (mv::ids::earlyLvl)),
      lateLvl (state.getRawParameterValue (mv::ids::lateLvl))
{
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
    const int outputs = getTotalNumOutputChannels();
    const int channels = std::max (1, outputs);
    const int maximumBlock = std::max (1, samplesPerBlock);

    lastPlateParams = PlateParams();
    focus.prepare (sampleRate, channels);
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    air.prepare (sampleRate, channels);
    warmth.prepare (sampleRate, outputs, maximumBlock);
    for (auto* cut : { &inputHiCut, &wetHiCut })
        cut->prepare (sampleRate, outputs);
    for (auto* cut : { &inputLoCut, &wetLoCut })
        cut->prepare (sampleRate, outputs);
    // The engine always works in stereo, whatever the block holds.
    sendBuffer.setSize (std::max (2, outputs), maximumBlock, false, false, true);
    wetBuffer.setSize (std::max (2, outputs), maximumBlock, false, false, true);

    // A preset chosen before preparation lands now, while no audio runs; then every
    // stage starts at its settings, so the first sample gets the full reverb.
    for (auto [cut, id] : { std::pair { mv::AudioThreadRequests::inputHiCut, mv::ids::inHiCut },
                            std::pair { mv::AudioThreadRequests::inputLoCut, mv::ids::inLoCut },
                            std::pair { mv::AudioThreadRequests::wetHiCut, mv::ids::eqHiCut },
                            std::pair { mv::AudioThreadRequests::wetLoCut, mv::ids::eqLoCut } })
        requests.setCutoff (cut, juce::jlimit (20.0f, 20000.0f, apvts.getRawParameterValue (id)->load()));
    takeRequests();
    // Preparing clears everything anyway: a preset waiting lands with it.
    restarts.prepare (sampleRate);
    if (! restartReverb())
        restarts.askRestart(); // a restore runs meanwhile: the restart lands after it
    plate.prepare (sampleRate);
    idle.prepare (sampleRate);

    const int rampSteps = (int) std::floor (gainRampSeconds * sampleRate);
    inputGainSmoothed.reset (rampSteps);
    outputGainSmoothed.reset (rampSteps);
    mixSmoothed.reset (rampSteps);
    inputGainSmoothed.setCurrentAndTargetValue (mv::decibelsToGain (read (chainParameters.inputGain)));
    outputGainSmoothed.setCurrentAndTargetValue (mv::decibelsToGain (read (chainParameters.outputGain)));
    mixSmoothed.setCurrentAndTargetValue (read (chainParameters.mix) * 0.01f);
}

void MorvaneAudioProcessor::releaseResources() {}

void MorvaneAudioProcessor::fillChannelsWithoutInput (juce::AudioBuffer<float>& buffer) const noexcept
{
    if (buffer.hasBeenCleared())
        return;
    const int inputs = getTotalNumInputChannels();
    const int outputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int channel = inputs; channel < outputs; ++channel)
    {
        // A mono input feeds both sides, so the dry signal stays centred.
        if (inputs == 1)
            buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
        else
            buffer.clear (channel, 0, buffer.getNumSamples());
    }
}

void MorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Read before anything asks for write pointers, which clears the flag.
    const bool flaggedClear = buffer.hasBeenCleared();
    fillChannelsWithoutInput (buffer);
    juce::AudioBuffer<float> active (buffer.getArrayOfWritePointers(),
                                     std::min (getTotalNumOutputChannels(), buffer.getNumChannels()),
                                     buffer.getNumSamples());
    if (flaggedClear)
        active.clear(); // a view does not inherit the flag; the chain skips work on silence
    processActiveBlock (active);
}

void MorvaneAudioProcessor::takeRequests() noexcept
{
    const int preset = requests.takePreset();
    if (preset != mv::AudioThreadRequests::noPreset)
        restarts.askPreset (preset);
    // A restore clears everything anyway: a preset asked for lands with it.
    if (requests.takeRestart())
        restarts.askRestart();
}

void MorvaneAudioProcessor::aimCutFilters() noexcept
{
    forEachCut ([this] (auto& cut, auto which) { cut.setTargetCutoff (requests.getCutoff (which)); });
}

// Once the wet path has faded out: clear the reverb, load the preset's engine
// values under the panel's, and let everything land at its new settings at once.
// A restore running meanwhile postpones it to a later block.
bool MorvaneAudioProcessor::restartReverb() noexcept
{
    auto next = plate.params;
    if (! recordForPreset (restarts.presetForRestart(), next))
        return false;

    plate.clearReverb();
    commitPlateParameters (next);
    restarts.restarted();
    forEachCut ([this] (auto& cut, auto which) { cut.setCutoffNow (requests.getCutoff (which)); });
    return true;
}

// The new preset starts in a cleared tank at its own settings while the old tail
// rings out in the other; the cut filters and damping glide to their new values.
void MorvaneAudioProcessor::startPresetInFreshTank() noexcept
{
    auto next = plate.params;
    if (! recordForPreset (restarts.presetToStart(), next))
        return;
    commitPlateParameters (next);
    plate.startAfresh();
    restarts.presetStarted();
}

bool MorvaneAudioProcessor::recordForPreset (std::optional<int> preset, PlateParams& next) const noexcept
{
    if (preset.has_value() && juce::isPositiveAndBelow (*preset, mv::numPlatePresets))
    {
        mv::writePresetToRecord (mv::PlatePresets[(size_t) *preset], next);
        next.version = mv::nextPlateVersion (next.version);
    }
    return readPanelInto (next);
}

bool MorvaneAudioProcessor::readPanelInto (PlateParams& p) const noexcept
{
    // Read as a whole between two looks at the restore counter: values from the
    // middle of a restore are never handed on.
    const unsigned epoch = requests.readRestoreEpoch();
    if ((epoch & 1u) != 0)
        return false;

    const auto& values = chainParameters;
    p.preDelay = read (values.preDelay);
    p.decay = read (values.decay);
    p.roomSize = read (values.roomSize) * 0.01f;
    p.width = read (values.width) * 0.01f;
    p.diffusion = read (values.diffusion) * mv::diffusionPerPercent;
    p.modRate = read (values.modRate);
    p.modDepth = read (values.modDepth) * 0.01f;
    p.dampingHiFreq = read (values.dampingHiFreq);
    p.dampingLoFreq = read (values.dampingLoFreq);
    p.dampingHiMult = read (values.dampingHiMult);
    p.dampingLoMult = read (values.dampingLoMult);
    p.earlySend = read (values.earlySend);
    p.earlyLvl = read (values.earlyLvl);
    p.lateLvl = read (values.lateLvl);

    std::atomic_thread_fence (std::memory_order_acquire);
    return requests.readRestoreEpoch() == epoch;
}

void MorvaneAudioProcessor::commitPlateParameters (PlateParams p) noexcept
{
    if (! p.sameBytes (lastPlateParams))
    {
        p.version = mv::nextPlateVersion (p.version);
        lastPlateParams = p;
    }
    plate.params = p;
}

void MorvaneAudioProcessor::handOffPlateParameters() noexcept
{
    auto p = plate.params;
    if (readPanelInto (p))
        commitPlateParameters (p);
}

void MorvaneAudioProcessor::processActiveBlock (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    fillChannelsWithoutInput (buffer);

    const bool restoring = (requests.readRestoreEpoch() & 1u) != 0;
    if (! restoring)
    {
        takeRequests();
        aimCutFilters();
    }

    aimGainRamps();
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const bool silentInput = buffer.hasBeenCleared();
    const bool digitalSilence = silentInput || IdleGate::isDigitalSilence (buffer, numSamples);
    if (idle.isAsleep())
    {
        if (digitalSilence && restarts.isSteady() && ! restoring)
        {
            sleepThrough (buffer);
            return;
        }
        idle.wake();
    }

    if (silentInput)
        inputGainSmoothed.skip (numSamples);
    else
    {
        // Here, not before the idle check: digital silence while asleep holds
        // nothing to guard against (a NaN or an absurd sample is never silence).
        guardInput (buffer, getTotalNumInputChannels());
        inputGainSmoothed.applyGain (buffer, numSamples);
    }

    const int wetChannels = std::max (2, numChannels);
    wetBuffer.setSize (wetChannels, numSamples, false, false, true);
    sendBuffer.setSize (wetChannels, numSamples, false, false, true);
    if (silentInput || numChannels == 0)
    {
        sendBuffer.clear();
    }
    else
    {
        for (int c = 0; c < wetChannels; ++c)
            sendBuffer.copyFrom (c, 0, buffer, std::min (c, numChannels - 1), 0, numSamples);
        sendBuffer.applyGain (sendTrim);
    }

    inputLoCut.processBlockThen (inputHiCut, sendBuffer);

    // While the wet path fades out for a restart, the old settings play on.
    if (! restoring && ! restarts.isRestarting())
    {
        if (restarts.presetToStart().has_value())
            startPresetInFreshTank();
        else
            handOffPlateParameters();
    }
    plate.process (sendBuffer.getArrayOfWritePointers(), wetBuffer.getArrayOfWritePointers(), numSamples);
    wetBuffer.applyGain (returnTrim);

    wetLoCut.processBlockThen (wetHiCut, wetBuffer);

    focus.process (buffer, wetBuffer, read (chainParameters.focusStrength), read (chainParameters.focusRecovery));

    air.setAmount (read (chainParameters.colorAir));
    warmth.setAmount (read (chainParameters.colorWarmth));
    air.process (wetBuffer);
    warmth.process (wetBuffer);

    restarts.applyWetFade (wetBuffer, numSamples);
    if (restarts.readyToRestart() && ! restoring)
        restartReverb();

    mixDryAndWet (buffer);
    if (idle.noteBlock (digitalSilence && IdleGate::isSilent (wetBuffer, numSamples) && IdleGate::isSilent (buffer, numSamples),
                        numSamples))
        plate.clearReverb();
}

// The gains and the mix ramp towards the panel's values, read once per block.
void MorvaneAudioProcessor::aimGainRamps() noexcept
{
    inputGainSmoothed.setTargetValue (mv::decibelsToGain (read (chainParameters.inputGain)));
    mixSmoothed.setTargetValue (read (chainParameters.mix) * 0.01f);
    outputGainSmoothed.setTargetValue (mv::decibelsToGain (read (chainParameters.outputGain)));
}

// Silence in, nothing ringing: the output is exact zeros; the ramps move on as if
// the chain had run.
void MorvaneAudioProcessor::sleepThrough (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    for (auto* smoother : { &inputGainSmoothed, &mixSmoothed, &outputGainSmoothed })
        smoother->skip (numSamples);
    // The reverb is empty while asleep: what changes meanwhile lands at once on waking.
    plate.landNextChange();
    buffer.clear();
}

void MorvaneAudioProcessor::mixDryAndWet (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (! mixSmoothed.isSmoothing() && ! outputGainSmoothed.isSmoothing())
    {
        const float wetShare = mixSmoothed.getTargetValue();
        const float outputGain = outputGainSmoothed.getTargetValue();
        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            const auto* wet = wetBuffer.getReadPointer (c);
            for (int i = 0; i < numSamples; ++i)
                out[i] = (out[i] * (1.0f - wetShare) + wet[i] * wetShare) * outputGain;
        }
        return;
    }

    auto* const* out = buffer.getArrayOfWritePointers();
    const auto* const* wet = wetBuffer.getArrayOfReadPointers();
    for (int i = 0; i < numSamples; ++i)
    {
        const float wetShare = mixSmoothed.getNextValue();
        const float outputGain = outputGainSmoothed.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            out[c][i] = (out[c][i] * (1.0f - wetShare) + wet[c][i] * wetShare) * outputGain;
    }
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
