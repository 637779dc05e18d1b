#pragma once

#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "AudioThreadRequests.h"
#include "ChainSettings.h"
#include "CutEQ.h"
#include "FocusDucker.h"
#include "IdleGate.h"
#include "MorvanePlateDSP.h"
#include "PlateParams.h"
#include "ReverbRestarts.h"
#include "VectorPath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Everything the audio thread does to a block, from the host's buffer in to the
// mix out: input gain, send, cuts, plate engine, return, cuts, focus, air,
// warmth, dry/wet mix and output gain. No parameter objects, no host: callers
// read the panel into a ChainSettings once per block and leave preset, restore
// and cut-off requests in requests() from any thread.
//
// prepare() allocates; process() never does, for blocks no longer than prepared.
// It relies on flush-to-zero / denormals-are-zero, which process() sets for its
// own duration.
class MorvaneChain
{
public:
    // Clears every stage and lands whatever was asked for before.
    void prepare (double sampleRate, int maximumBlockSize, int outputChannels, const ChainSettings&);

    // The host's block, in place. Channels from inputChannels up to outputChannels
    // have no input (a mono input feeds both sides); channels beyond the outputs
    // are left alone.
    void process (juce::AudioBuffer<float>& buffer, int inputChannels, int outputChannels, const ChainSettings&) noexcept;

    // Safe from any thread.
    mv::AudioThreadRequests& requests() noexcept { return pending; }
    const mv::AudioThreadRequests& requests() const noexcept { return pending; }

    // The plate record as the audio thread holds it (read it between blocks only).
    const PlateParams& plateParams() const noexcept { return plate.params; }
    // True while silence in and a silent reverb let the chain skip its work.
    bool isIdle() const noexcept { return idle.isAsleep(); }

    // The AVX2 build where the CPU runs it (the default), else plain x86-64; both
    // give the same samples. Asking for AVX2 on a CPU without it changes nothing.
    void useAvx2 (bool wanted) noexcept;
    bool usesAvx2() const noexcept { return avx2; }

private:
    void processActiveBlock (juce::AudioBuffer<float>& buffer, int inputChannels, const ChainSettings&) noexcept;
    static void fillChannelsWithoutInput (juce::AudioBuffer<float>& buffer, int inputChannels, int outputChannels) noexcept;
    void takeRequests() noexcept;
    void aimCutFilters() noexcept;
    // Calls fn (cut filter, its request slot) for each of the four cut filters.
    template <typename Fn>
    void forEachCut (Fn&& fn)
    {
        fn (inputHiCut, mv::AudioThreadRequests::inputHiCut);
        fn (inputLoCut, mv::AudioThreadRequests::inputLoCut);
        fn (wetHiCut, mv::AudioThreadRequests::wetHiCut);
        fn (wetLoCut, mv::AudioThreadRequests::wetLoCut);
    }
    bool restartReverb (const ChainSettings&) noexcept;
    void startPresetInFreshTank (const ChainSettings&) noexcept;
    // The preset's engine values (a valid index), then the panel's values.
    bool recordForPreset (std::optional<int> preset, const ChainSettings&, PlateParams& next) const noexcept;
    static bool writePanelInto (const ChainSettings&, PlateParams&) noexcept;
    void handOffPlateParameters (const ChainSettings&) noexcept;
    void commitPlateParameters (PlateParams) noexcept;
    void aimGainRamps (const ChainSettings&) noexcept;
    void mixDryAndWet (juce::AudioBuffer<float>& buffer) noexcept;
    void sleepThrough (juce::AudioBuffer<float>& buffer) noexcept;

    PlateParams lastPlateParams;

    FocusDucker focus;
    AirEQ<float> air;
    AnalogWarmth<float> warmth;
    MorvanePlateDSP plate;
    CutEQ<float, false> inputHiCut;
    CutEQ<float, true> inputLoCut;
    CutEQ<float, false> wetHiCut;
    CutEQ<float, true> wetLoCut;
    juce::AudioBuffer<float> sendBuffer;
    juce::AudioBuffer<float> wetBuffer;

    mv::AudioThreadRequests pending;
    IdleGate idle;

    // Gains and mix move per sample.
    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoothed inputGainSmoothed, outputGainSmoothed, mixSmoothed;
    static constexpr double gainRampSeconds = 0.02;
    float aimedInputDecibels = 0.0f, aimedOutputDecibels = 0.0f; // what the gain ramps aim at
    // Preset changes and restores: a preset starts in a clear tank while the old
    // one rings out; a restore fades the wet path out, clears and lands, fades in.
    ReverbRestarts restarts;

    bool avx2 = mv::vector_path::avx2Available();
};
