#include "MorvaneChain.h"

#include "FilterDesign.h"
#include "InputGuard.h"
#include "PlatePresets.h"

#include <algorithm>
#include <cmath>

#if MORVANE_HAS_AVX2_PATH && ! MORVANE_AVX2_BUILD
extern "C" void morvane_chain_process_avx2 (MorvaneChain&, juce::AudioBuffer<float>&, int, int, const ChainSettings&) noexcept;
#endif

namespace
{
// Aims a gain ramp at a level in decibels. A gain that stays put is not converted
// again: the idle chain aims the ramps every block.
template <typename Ramp>
void aimInDecibels (Ramp& ramp, float& aimedDecibels, float decibels) noexcept
{
    if (decibels != aimedDecibels)
        ramp.setTargetValue (mv::decibelsToGain (aimedDecibels = decibels));
}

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
} // namespace

void MorvaneChain::prepare (double sampleRate, int maximumBlockSize, int outputChannels, const ChainSettings& settings)
{
    const int outputs = outputChannels;
    const int channels = std::max (1, outputs);
    const int maximumBlock = std::max (1, maximumBlockSize);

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
    takeRequests();
    // Preparing clears everything anyway: a preset waiting lands with it.
    restarts.prepare (sampleRate);
    if (! restartReverb (settings))
        restarts.askRestart(); // a restore runs meanwhile: the restart lands after it
    plate.prepare (sampleRate);
    idle.prepare (sampleRate);

    const int rampSteps = (int) std::floor (gainRampSeconds * sampleRate);
    inputGainSmoothed.reset (rampSteps);
    outputGainSmoothed.reset (rampSteps);
    mixSmoothed.reset (rampSteps);
    inputGainSmoothed.setCurrentAndTargetValue (mv::decibelsToGain (settings.inputGain));
    outputGainSmoothed.setCurrentAndTargetValue (mv::decibelsToGain (settings.outputGain));
    aimedInputDecibels = settings.inputGain;
    aimedOutputDecibels = settings.outputGain;
    mixSmoothed.setCurrentAndTargetValue (settings.mix * 0.01f);
}

void MorvaneChain::fillChannelsWithoutInput (juce::AudioBuffer<float>& buffer, int inputChannels,
                                             int outputChannels) noexcept
{
    if (buffer.hasBeenCleared())
        return;
    const int outputs = std::min (outputChannels, buffer.getNumChannels());
    for (int channel = inputChannels; channel < outputs; ++channel)
    {
        // A mono input feeds both sides, so the dry signal stays centred.
        if (inputChannels == 1)
            buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
        else
            buffer.clear (channel, 0, buffer.getNumSamples());
    }
}

void MorvaneChain::useAvx2 (bool wanted) noexcept
{
    avx2 = wanted && mv::vector_path::avx2Available();
}

void MorvaneChain::process (juce::AudioBuffer<float>& buffer, int inputChannels, int outputChannels,
                            const ChainSettings& settings) noexcept
{
#if MORVANE_HAS_AVX2_PATH && ! MORVANE_AVX2_BUILD
    if (avx2)
    {
        morvane_chain_process_avx2 (*this, buffer, inputChannels, outputChannels, settings);
        return;
    }
#endif
    // Read before anything asks for write pointers, which clears the flag.
    const bool flaggedClear = buffer.hasBeenCleared();
    fillChannelsWithoutInput (buffer, inputChannels, outputChannels);
    juce::AudioBuffer<float> active (buffer.getArrayOfWritePointers(), std::min (outputChannels, buffer.getNumChannels()),
                                     buffer.getNumSamples());
    if (flaggedClear)
        active.clear(); // a view does not inherit the flag; the chain skips work on silence
    processActiveBlock (active, inputChannels, settings);
}

void MorvaneChain::takeRequests() noexcept
{
    const int preset = pending.takePreset();
    if (preset != mv::AudioThreadRequests::noPreset)
        restarts.askPreset (preset);
    // A restore clears everything anyway: a preset asked for lands with it.
    if (pending.takeRestart())
        restarts.askRestart();
}

void MorvaneChain::aimCutFilters() noexcept
{
    forEachCut ([this] (auto& cut, auto which) { cut.setTargetCutoff (pending.getCutoff (which)); });
}

// Once the wet path has faded out: clear the reverb, load the preset's engine
// values under the panel's, and let everything land at its new settings at once.
// A restore running meanwhile postpones it to a later block.
bool MorvaneChain::restartReverb (const ChainSettings& settings) noexcept
{
    auto next = plate.params;
    if (! recordForPreset (restarts.presetForRestart(), settings, next))
        return false;

    plate.clearReverb();
    commitPlateParameters (next);
    restarts.restarted();
    forEachCut ([this] (auto& cut, auto which) { cut.setCutoffNow (pending.getCutoff (which)); });
    return true;
}

// The new preset starts in a cleared tank at its own settings while the old tail
// rings out in the other; the cut filters and damping glide to their new values.
void MorvaneChain::startPresetInFreshTank (const ChainSettings& settings) noexcept
{
    auto next = plate.params;
    if (! recordForPreset (restarts.presetToStart(), settings, next))
        return;
    commitPlateParameters (next);
    plate.startAfresh();
    restarts.presetStarted();
}

bool MorvaneChain::recordForPreset (std::optional<int> preset, const ChainSettings& settings,
                                    PlateParams& next) const noexcept
{
    if (preset.has_value() && juce::isPositiveAndBelow (*preset, mv::numPlatePresets))
    {
        mv::writePresetToRecord (mv::PlatePresets[(size_t) *preset], next);
        next.version = mv::nextPlateVersion (next.version);
    }
    return writePanelInto (settings, next);
}

bool MorvaneChain::writePanelInto (const ChainSettings& s, PlateParams& p) noexcept
{
    if (! s.whole)
        return false;
    p.preDelay = s.preDelay;
    p.decay = s.decay;
    p.roomSize = s.roomSize * 0.01f;
    p.width = s.width * 0.01f;
    p.diffusion = s.diffusion * mv::diffusionPerPercent;
    p.modRate = s.modRate;
    p.modDepth = s.modDepth * 0.01f;
    p.dampingHiFreq = s.dampingHiFreq;
    p.dampingLoFreq = s.dampingLoFreq;
    p.dampingHiMult = s.dampingHiMult;
    p.dampingLoMult = s.dampingLoMult;
    p.earlySend = s.earlySend;
    p.earlyLvl = s.earlyLvl;
    p.lateLvl = s.lateLvl;
    return true;
}

void MorvaneChain::commitPlateParameters (PlateParams p) noexcept
{
    if (! p.sameBytes (lastPlateParams))
    {
        p.version = mv::nextPlateVersion (p.version);
        lastPlateParams = p;
    }
    plate.params = p;
}

void MorvaneChain::handOffPlateParameters (const ChainSettings& settings) noexcept
{
    auto p = plate.params;
    if (writePanelInto (settings, p))
        commitPlateParameters (p);
}

void MorvaneChain::processActiveBlock (juce::AudioBuffer<float>& buffer, int inputChannels,
                                       const ChainSettings& settings) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    fillChannelsWithoutInput (buffer, inputChannels, buffer.getNumChannels());

    // Values read in the middle of a restore: keep what we have until it is in.
    const bool restoring = ! settings.whole;
    if (! restoring)
    {
        takeRequests();
        aimCutFilters();
    }

    aimGainRamps (settings);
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
        guardInput (buffer, inputChannels);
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
            startPresetInFreshTank (settings);
        else
            handOffPlateParameters (settings);
    }
    plate.process (sendBuffer.getArrayOfWritePointers(), wetBuffer.getArrayOfWritePointers(), numSamples);
    wetBuffer.applyGain (returnTrim);

    wetLoCut.processBlockThen (wetHiCut, wetBuffer);

    focus.process (buffer, wetBuffer, settings.focusStrength, settings.focusRecovery);

    air.setAmount (settings.colorAir);
    warmth.setAmount (settings.colorWarmth);
    air.process (wetBuffer);
    warmth.process (wetBuffer);

    restarts.applyWetFade (wetBuffer, numSamples);
    if (restarts.readyToRestart() && ! restoring)
        restartReverb (settings);

    mixDryAndWet (buffer);
    if (idle.noteBlock (digitalSilence && IdleGate::isSilent (wetBuffer, numSamples) && IdleGate::isSilent (buffer, numSamples),
                        numSamples))
        plate.clearReverb();
}

// The gains and the mix ramp towards the panel's values, read once per block.
void MorvaneChain::aimGainRamps (const ChainSettings& settings) noexcept
{
    aimInDecibels (inputGainSmoothed, aimedInputDecibels, settings.inputGain);
    mixSmoothed.setTargetValue (settings.mix * 0.01f);
    aimInDecibels (outputGainSmoothed, aimedOutputDecibels, settings.outputGain);
}

// Silence in, nothing ringing: the output is exact zeros; the ramps move on as if
// the chain had run.
void MorvaneChain::sleepThrough (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    for (auto* smoother : { &inputGainSmoothed, &mixSmoothed, &outputGainSmoothed })
        smoother->skip (numSamples);
    // The reverb is empty while asleep: what changes meanwhile lands at once on waking.
    plate.landNextChange();
    buffer.clear();
}

void MorvaneChain::mixDryAndWet (juce::AudioBuffer<float>& buffer) noexcept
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
