#pragma once

#include "allpass_f.h"
#include "allpassm_f.h"
#include "dccut_f.h"
#include "glide_f.h"
#include "iir1_f.h"
#include "lfo_f.h"
#include "noise_rng.h"
#include "revbase_f.h"
#include "fractal_noise_f.h"

#include <array>
#include <cstdint>

namespace rvb
{
// The plate tank: a figure-eight of two cross-coupled branches after four input
// diffusers, with modulated all-passes driven by two slow oscillators and a
// fractal noise sequence. Lengths are defined at 29761 Hz and scaled by
// setFsFactors to the running rate and size factor.
class strev_f final : public revbase_f
{
public:
    static constexpr float baseSampleRate = 29761.0f;
    static constexpr int numTaps = 7;

    strev_f();
    ~strev_f() override;

    void setFsFactors() override;
    void mute() override;
    // What mute() does but restart the noise: a tank let go after ringing out,
    // which takes over another's modulation when it plays again anyway (restarting
    // the noise would copy a table).
    void silence() noexcept;
    // silence() spread over calls, for a tank that waits to be used again: the
    // first clears the filters and oscillators, each clears up to `budget` samples
    // of the lines; true once the tank is silent (until then it must not play).
    void beginSilence() noexcept;
    bool silenceSome (long budget) noexcept;
    void processreplace (float* inL, float* inR, float* outL, float* outR, long n) override;

    void setDecay (float seconds);
    void setDcCut (float hz);
    void setInDamp (float hz);
    void setTankDamp (float hz);
    void setOutDamp (float hz);
    void setDiffusion (float amount);
    void setSpin (float hz);
    void setSpinDiff (float hz);
    void setSpinLim (float hz);
    void setWander (float amount);
    void setModNoise (float share) { modNoise = share; }
    void setFeedbackNoise (float share) { feedbackNoise = share; }
    void setAutoDiffusion (bool automatic);

    // Moves while audio runs, without clicks: decay and diffusion coefficients
    // ramp over coefficientGlideSeconds (at rest the per-sample work is exactly
    // that of the plain setters). A size lands at once, without touching memory
    // (call reserveRSFactor first): for a tank with nothing to click, silent or
    // about to take its input afresh; what circulates is never read at two lengths.
    // The setters do not depend on each other's order: the decay all-passes'
    // amount follows the decay or the diffusion, whichever mode is on.
    void reserveRSFactor (float maxFactor);
    void landRSFactor (float factor) noexcept;
    void glideDecay (float seconds, bool immediately = false);
    void glideDiffusion (float amount, bool immediately = false);
    bool isGliding() const noexcept { return coefficientGlide.active(); }
    static constexpr float coefficientGlideSeconds = 0.03f;

    // Takes over `other`'s oscillators and their smoothing where they stand: two
    // tanks of about the same size then move alike, so that handing the input
    // from one to the other leaves little trace. (The noise, a small share of the
    // modulation, is left: following it would copy its tables.)
    void followModulationOf (const strev_f& other) noexcept;

    // Restarts the noise generator; mute() returns to the last seed given.
    void seedNoise (std::uint64_t seed);

    float getDecay() const noexcept { return decay; }
    float getDecayTime() const noexcept { return decayTime; }
    float getDecayDiffusion1() const noexcept { return decayDiffusion1; }
    float getDecayDiffusion2() const noexcept { return decayDiffusion2; }
    float getSpin() const noexcept { return spin; }
    float getWander() const noexcept { return wander; }
    float getModNoise() const noexcept { return modNoise; }
    float getFeedbackNoise() const noexcept { return feedbackNoise; }
    long getTankDelay() const noexcept { return tankDelay; }
    const std::array<long, numTaps>& getTapsL() const noexcept { return tapL; }
    const std::array<long, numTaps>& getTapsR() const noexcept { return tapR; }
    const dccut_f& getDcCutFilter() const noexcept { return dcCut; }
    const lfo_f& getLfoL() const noexcept { return lfoL; }
    const lfo_f& getLfoR() const noexcept { return lfoR; }
    const iir1_f& getModLP_L() const noexcept { return modLP_L; }

    // Lengths in the order input all-passes 1-4, modulated L/R, decay all-passes
    // L/R, tank delays L1, L2, R1, R2; and the modulated all-passes' excursion.
    std::array<long, 12> getLineLengths() const noexcept;
    long getExcursion() const noexcept { return modAP_L.getexcursion(); }

private:
    static constexpr int numLines = 12;

    // The values a coefficient glide starts from.
    struct Coefficients
    {
        float decay, inputDiffusion1, inputDiffusion2, decayDiffusion1, decayDiffusion2;
    };

    static constexpr long tapRun = 256;
    // Each sample's coefficients while a glide runs (all-pass amounts as the
    // sections take them).
    struct CoefficientRun
    {
        std::array<float, tapRun> decay, inputAmount1, inputAmount2, decayAmount1, decayAmount2;
    };
    // Which of a run's all-pass amounts a section takes.
    using Amounts = std::array<float, tapRun> CoefficientRun::*;
    // Where the recursion takes its coefficients from: fixed (at rest) or each
    // sample's own (a glide). Both give the same arithmetic per sample.
    struct FixedCoefficients;
    struct RampedCoefficients;
    void processSamples (const float* inL, const float* inR, float* outL, float* outR, long n,
                         const CoefficientRun* ramp = nullptr) noexcept;
    // The recursion, stage by stage over a run no longer than the cross-feeding
    // lines, so that every stage's input is known before it runs.
    template <typename CoefficientsAt>
    void recurse (const float* inL, const float* inR, long m, const CoefficientsAt& coefficients) noexcept;
    // A run's signals through the recursion, in one object so that the compiler
    // knows none of them overlaps another.
    struct RecursionRun
    {
        std::array<float, tapRun> d, noise, modL, modR, feedbackL, feedbackR, aL, aR, bL, bR;
    };
    // The recursion's loop that does not wait for the modulated all-passes.
    template <typename CoefficientsAt>
    void recurseIndependent (const float* inL, const float* inR, long m, RecursionRun& run,
                             const CoefficientsAt& coefficients) noexcept;
    void noiseRun (float* out, long m) noexcept;
    void readTaps (long m, float* yL, float* yR) const noexcept;
    // Output damping, wet and dry delays and the mix, after the recursion.
    void finishRun (const float* inL, const float* inR, float* yL, float* yR, float* outL, float* outR,
                    long m) noexcept;
    Coefficients currentCoefficients() const noexcept;
    // The coefficients part-way (u) through the running glide.
    Coefficients coefficientsAt (float u) const noexcept;
    CoefficientRun glideRun;
    // Runs a coefficient setter, then ramps from the values in force before it
    // over coefficientGlideSeconds.
    template <typename Set>
    void glideCoefficients (Set&& set, bool immediately);
    void finishGlide() noexcept;
    std::array<long, numLines> lineLengthsFor (float factor) noexcept;
    // The output taps and the mean tank delay for a size, once the lines have it.
    void setTapsAndTankDelay (float factor) noexcept;
    // The decay all-passes' amount from the decay (automatic) or the diffusion.
    void updateDecayDiffusion() noexcept;
    void applyDiffusionAmounts() noexcept;
    // The all-passes' gains from the diffusion amounts (the plate passes -g to the
    // forward ones).
    void setAllpassFeedbacks (float input1, float input2, float decay1, float decay2) noexcept;

    float decayTime = 1.0f;
    float decay = 1.0f;
    float decayInUse = 1.0f; // what the tank applies now: `decay`, or on the way to it
    float dcCutFreq = 10.0f;
    float inDampFreq = 10000.0f;
    float tankDampFreq = 4000.0f;
    float outDampFreq = 10000.0f;
    float decayDiffusion1 = 0.7f;
    float decayDiffusion2 = 0.5f;
    float inputDiffusion1 = 0.75f;
    float inputDiffusion2 = 0.625f;
    float spin = 1.0f;
    float spinDiff = 0.1f;
    float spinLim = 10.0f;
    float wander = 0.1f;
    float modNoise = 0.05f;
    float feedbackNoise = 0.03f;
    bool autoDiffusion = true;

    allpass_f inputAP1, inputAP2, inputAP3, inputAP4;
    allpass_f decayAP_L, decayAP_R;
    allpassm_f modAP_L, modAP_R;
    delay_f tankDelayL1, tankDelayL2, tankDelayR1, tankDelayR2;
    dccut_f dcCut;
    iir1_f inDampLP, tankDampLP_L, tankDampLP_R, outDampLP_L, outDampLP_R, modLP_L, modLP_R;
    lfo_f lfoL, lfoR;
    fractal_noise_f noise;
    std::array<long, numTaps> tapL {};
    std::array<long, numTaps> tapR {};
    long tankDelay = 0;

    float diffusion = 0.5f; // the decay all-passes' amount when not automatic
    glide_f coefficientGlide;
    Coefficients coefficientsFrom {};
    // How far silenceSome has come: the line, and the sample within it.
    size_t silencingLine = 0;
    long silencingAt = 0;
};
} // namespace rvb
