#pragma once

#include "PlateParams.h"
#include "rvb/earlyref_f.h"
#include "rvb/strev_f.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The plate engine: early reflections feed a damped plate tank; the tank output
// is split by a damping high-pass/low-pass pair, given level and width, and
// clipped at +-1.1. Settings follow the `params` record whenever it changes.
class MorvanePlateDSP
{
public:
    static constexpr int chunkSize = 256;
    static constexpr float outputLimit = 1.1f;

    MorvanePlateDSP();

    void prepare (double newSampleRate);
    void updateFilters();

    // Renders n samples from in[0], in[1] into out[0], out[1] (fully overwritten).
    void process (float* const* in, float* const* out, int n) noexcept;

    // Clears both reverb blocks (a preset change); settings stay.
    void clearReverb() noexcept;

    PlateParams params;

    const PlateParams& getApplied() const noexcept { return applied; }
    float getOutputHighGain() const noexcept { return outputHighGain; }
    float getOutputLowGain() const noexcept { return outputLowGain; }
    const rvb::strev_f& getTank() const noexcept { return tank; }
    const rvb::earlyref_f& getEarly() const noexcept { return early; }
    rvb::strev_f& getTank() noexcept { return tank; }
    int getChunksRendered() const noexcept { return chunksRendered; }
    float getInputDampCutoff() const noexcept { return inputDampCutoff; }

private:
    using Filter = juce::dsp::IIR::Filter<float>;
    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void applyParams();
    void renderChunk (float* const* in, float* const* out, int offset, int n) noexcept;

    PlateParams applied;
    double sampleRate = 44100.0;
    rvb::earlyref_f early;
    rvb::strev_f tank;
    std::array<Filter, 2> inputDamp;
    std::array<Filter, 2> outputHigh;
    std::array<Filter, 2> outputLow;
    float outputHighGain = 1.0f;
    float outputLowGain = 1.0f;
    Smoothed earlySendSmoothed, earlyLvlSmoothed, lateLvlSmoothed, widthSmoothed, modRateSmoothed, modDepthSmoothed;
    std::array<float, chunkSize> earlyL {}, earlyR {}, tankL {}, tankR {};

    // The reverb blocks are re-sized, and given their pre-delay, only when those
    // values change (or after a preparation): re-sizing restarts the modulated
    // all-passes and reallocates delay memory.
    bool blocksSized = false;
    float sizedRoomSize = 0.0f;
    float sizedPreDelay = 0.0f;
    int chunksRendered = 0;
    float inputDampCutoff = 0.0f;
};
