#pragma once

#include "biquad_f.h"
#include "delayline_f.h"
#include "iir1_f.h"
#include "revbase_f.h"

#include <memory>

namespace rvb
{
// Early reflections: discrete echoes per channel from a table of delays (seconds)
// and gains, a cross-fed, all-pass-smeared copy of the opposite channel, output
// diffusion and a band-limiting high-pass and low-pass.
class earlyref_f : public revbase_f
{
public:
    earlyref_f();
    ~earlyref_f() override;

    void setFsFactors() override;
    void mute() override;
    // Outputs must not alias the inputs.
    void processreplace (float* inL, float* inR, float* outL, float* outR, long n) override;

    void loadReflection (const float* delaysL, const float* gainsL, const float* delaysR, const float* gainsR,
                         long countL, long countR);
    void loadPresetReflection (long number);

    long getTapCountL() const noexcept { return tapCountL; }
    long getTapCountR() const noexcept { return tapCountR; }
    long getCrossDelaySamples() const noexcept { return crossDelaySamples; }
    long getLineSizeL() const noexcept { return lineL.getsize(); }
    long getLineSizeR() const noexcept { return lineR.getsize(); }
    float getDelayL (long i) const noexcept { return delayL[i]; }
    float getGainL (long i) const noexcept { return gainL[i]; }
    const biquad_f& getCrossAllpassL() const noexcept { return crossAP_L; }
    const biquad_f& getDiffusionAllpassL() const noexcept { return diffAP_L; }

private:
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
};
} // namespace rvb
