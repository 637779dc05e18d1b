#pragma once

#include "CutoffGlide.h"
#include "FilterDesign.h"
#include "InlineIIR.h"
#include "PlateParams.h"
#include "PlateTankPool.h"
#include "rvb/earlyref_f.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <optional>

// The plate engine: early reflections feed a damped plate tank; the tank output
// is split by a damping high-pass/low-pass pair and given level and width.
// Settings follow the `params` record whenever it changes, moving without clicks:
// sizes hand over or travel, pre-delay cross-fades, coefficients ramp, damping
// filters keep their state.
class MorvanePlateDSP
{
public:
    static constexpr int chunkSize = 256;
    // A bound against runaway values only, far above any musical level: +-8 once
    // the chain's -9 dB return trim is applied.
    static constexpr float outputLimit = 22.5f;
    // The largest size factors the blocks reserve room for (room size 100 %).
    static constexpr float maximumTankFactor = 0.99f;
    static constexpr float maximumEarlyFactor = 1.0f;
    static constexpr float maximumPreDelayMs = 250.0f;

    MorvanePlateDSP();

    // Room size 0 ... 1 to the tank's size factor, and the record's diffusion to
    // the gain of the tank's fixed all-passes.
    static float tankFactorFor (float roomSize) noexcept { return 0.05f + 0.94f * roomSize; }
    static float tankDiffusionFor (float diffusion) noexcept { return (1.0f - diffusion) * 0.85f; }

    // Sizes the blocks for the rate with room for every size and pre-delay, and
    // applies `params` at once: the first sample after it gets the full reverb.
    void prepare (double newSampleRate);
    // Lands the damping filters on `params` at once (cut-offs and branch gains).
    void updateFilters();

    // Renders n samples from in[0], in[1] into out[0], out[1] (fully overwritten).
    void process (float* const* in, float* const* out, int n) noexcept;

    // Clears both reverb blocks (a preset change); settings stay, and the next
    // change of `params` lands at once instead of gliding.
    void clearReverb() noexcept;
    // A preset change: the next change of `params` starts in a cleared tank at its
    // settings, while the tank playing now gets no more input and rings out (with
    // every tank still ringing, the settings move on the playing tank instead).
    void startAfresh() noexcept
    {
        if (nextLanding != Landing::atOnce)
            nextLanding = Landing::freshTank;
    }
    // For a reverb known to be silent (prepared or cleared, nothing since): the next
    // change of `params` lands at once, with nothing to glide.
    void landNextChange() noexcept { nextLanding = Landing::atOnce; }

    PlateParams params;

    const PlateParams& getApplied() const noexcept { return applied; }
    float getOutputHighGain() const noexcept { return outputHighGain; }
    float getOutputLowGain() const noexcept { return outputLowGain; }
    // The tank that receives the input now.
    const rvb::strev_f& getTank() const noexcept { return tanks.playing(); }
    const rvb::earlyref_f& getEarly() const noexcept { return early; }
    rvb::strev_f& getTank() noexcept { return tanks.playing(); }
    bool isHandingOverTanks() const noexcept { return tanks.isHandingOver(); }
    std::int64_t getChunksRendered() const noexcept { return chunksRendered; }
    float getInputDampCutoff() const noexcept { return inputDampCutoff; }

private:
    using Smoothed = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    enum class Landing
    {
        glide,     // every setting moves smoothly from where it is
        atOnce,    // a silent reverb: everything lands now
        freshTank  // a cleared tank starts at the settings; the rest glides
    };
    void applyParams (Landing landing) noexcept;
    void resetSmoothers() noexcept;
    void renderChunk (float* const* in, float* const* out, int offset, int n) noexcept;
    void aimDampingFilters (bool immediately) noexcept;
    void designDampingFilters (float highCut, float lowCut) noexcept;
    void updateBranchGains() noexcept;
    // The tank's output through the damping high-pass and low-pass, weighted and
    // summed, while neither the cut-offs nor the gains move; false where there
    // are no four-lane registers (the general path does it then).
    bool splitAtRest (int n, float highGain, float lowGain, float* lateL, float* lateR) noexcept;
    // While a damping cut-off glides: the designs for each sample of a chunk.
    bool fillMovingDampingDesigns (int n) noexcept;

    PlateParams applied;
    double sampleRate = 44100.0;
    rvb::earlyref_f early;
    PlateTankPool tanks;
    std::array<mv::FirstOrderSection, 2> inputDamp, outputHigh, outputLow;
    // Normalise the designs as JUCE's filters do.
    juce::dsp::IIR::Coefficients<float>::Ptr lowPassDesign = mv::makeCoefficientStorage (1),
                                              highPassDesign = mv::makeCoefficientStorage (1);
    float outputHighGain = 1.0f;
    float outputLowGain = 1.0f;
    Smoothed outputHighGainSmoothed, outputLowGainSmoothed;
    mv::CutoffGlide highDampGlide, lowDampGlide;
    std::array<mv::FirstOrderCoefficients, chunkSize> lowPassNow {}, highPassNow {};
    mv::FirstOrderCoefficients lowPassAt { 1.0f, 0.0f, 0.0f }, highPassAt { 1.0f, 0.0f, 0.0f };
    Smoothed earlySendSmoothed, earlyLvlSmoothed, lateLvlSmoothed, widthSmoothed, modRateSmoothed, modDepthSmoothed;
    std::array<float, chunkSize> earlyL {}, earlyR {}, tankL {}, tankR {};

    // How the next change of `params` lands, when not by gliding: at once after a
    // clear, in a fresh tank for a preset.
    std::optional<Landing> nextLanding = Landing::atOnce;
    std::int64_t chunksRendered = 0;
    float inputDampCutoff = 0.0f;
};
