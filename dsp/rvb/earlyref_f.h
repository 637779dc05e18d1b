#pragma once

#include "biquad_f.h"
#include "delayline_f.h"
#include "glide_f.h"
#include "iir1_f.h"
#include "revbase_f.h"

#include <array>
#include <memory>
#include <vector>

namespace rvb
{
// Early reflections: discrete echoes per channel from a table of delays (seconds)
// and gains, a cross-fed, all-pass-smeared copy of the opposite channel, output
// diffusion and a band-limiting high-pass and low-pass.
class earlyref_f final : public revbase_f
{
public:
    earlyref_f();
    ~earlyref_f() override;

    void setFsFactors() override;
    void mute() override;
    // mute() leaves the output filters ringing (a preset change fades through
    // them); preparation clears them too, so that a prepared block has no history.
    void muteOutputFilters() noexcept;
    // Outputs must not alias the inputs.
    void processreplace (float* inL, float* inR, float* outL, float* outR, long n) override;

    void loadReflection (const float* delaysL, const float* gainsL, const float* delaysR, const float* gainsR,
                         long countL, long countR);
    void loadPresetReflection (long number);

    // Moves while audio runs, without clicks: for a new size factor each reflection
    // travels to its new delay along a two-stage smoothing of time constant
    // sizeTravelSeconds (it starts and arrives gently), never faster than
    // maxTravelSpeed samples per sample: a pitch shift of at most 35 cents while
    // it moves, and automation that wobbles the size a few times a second moves
    // the reflections hardly at all, so their echoes gain no vibrato. A new pre-delay cross-fades
    // from the old tap of the same line to the new one. Call the reserve
    // operations first so that no memory is touched. At rest the per-sample work
    // is exactly that of the plain setters.
    void reserveRSFactor (float maxFactor);
    void reservePreDelay (float maxMilliseconds);
    // `immediately` lands at once without touching memory (after a mute).
    void travelToRSFactor (float factor, bool immediately = false);
    void fadeToPreDelay (float milliseconds, bool immediately = false);
    bool isMoving() const noexcept { return travelling || preDelayFade.active(); }
    static constexpr float preDelayFadeSeconds = 0.02f;
    static constexpr float sizeTravelSeconds = 0.3f;
    static constexpr float maxTravelSpeed = 0.02f;

    long getTapCountL() const noexcept { return tapCountL; }
    long getTapCountR() const noexcept { return tapCountR; }
    long getCrossDelaySamples() const noexcept { return crossDelaySamples; }
    long getLineSizeL() const noexcept { return lineL.getsize(); }
    long getLineSizeR() const noexcept { return lineR.getsize(); }
    const biquad_f& getCrossAllpassL() const noexcept { return crossAP_L; }
    const biquad_f& getDiffusionAllpassL() const noexcept { return diffAP_L; }

private:
    void processSamples (const float* inL, const float* inR, float* outL, float* outR, long n) noexcept;
    // The reflections come summed (the arrays are then reused).
    void processRun (const float* inL, const float* inR, float* outL, float* outR, long n, float* summedL,
                     float* summedR) noexcept;
    static constexpr long reflectionRun = 256;
    void retarget (float factor) noexcept;
    // Where the reflections of one side stand while they travel: each tap's age and
    // the first smoothing stage on its way.
    struct Travel
    {
        std::vector<float> ages, eased;
        void assign (long count) { ages.assign ((size_t) count, 0.0f), eased.assign ((size_t) count, 0.0f); }
        void land (const float* delays, long count) noexcept;
    };
    // Pushes m inputs and gives each sample's reflections while the taps travel
    // towards `targets`; true once all have arrived.
    bool sumTravelling (delayline_f& line, const float* in, long m, const float* gains, Travel& travel,
                        const long* targets, long count, float* out) noexcept;
    void startPreDelayFade (long samples) noexcept;
    // A pre-delay asked for during the last fade starts once that has ended.
    void startWaitingPreDelay() noexcept;
    void releaseTables() noexcept;
    void setCrossAndDiffusion (float crossDelayMs);

    delayline_f lineL, lineR;
    delay_f crossDelayR, crossDelayL;
    biquad_f crossAP_L, diffAP_L, crossAP_R, diffAP_R;
    iir1_f outLP_L, outLP_R;
    iir1_f outHP_L, outHP_R;
    long presetNumber = 0;
    long tapCountL = 0, tapCountR = 0;
    long crossDelaySamples = 0;
    float crossAPFreq = 750.0f, crossAPBandwidth = 4.0f;
    float diffAPFreq = 150.0f, diffAPBandwidth = 4.0f;
    float outLPFreq = 20000.0f, outHPFreq = 4.0f;
    std::unique_ptr<float[]> gainL, gainR;
    std::unique_ptr<float[]> delayL, delayR;
    // The delays in seconds, and where each reflection's tap stands while it travels.
    std::vector<float> secondsL, secondsR;
    Travel travelL, travelR;
    std::vector<float> travelNext; // scratch for one run, sized with the tables
    std::vector<long> travelReach;
    std::vector<long> agesL, agesR; // whole ages of the reflections at rest
    bool travelling = false;
    glide_f preDelayFade;
    long preDelayFrom = 0, preDelayPending = -1;
};
} // namespace rvb
