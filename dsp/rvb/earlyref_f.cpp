#include "earlyref_f.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace
{
// Reflection preset 0: 18 reflections per side, delays in seconds.
constexpr long preset0Count = 18;
constexpr float preset0_delayL[preset0Count] = { 0.0043f, 0.0215f, 0.0225f, 0.0268f, 0.0270f, 0.0298f,
                                                 0.0458f, 0.0485f, 0.0572f, 0.0587f, 0.0595f, 0.0612f,
                                                 0.0707f, 0.0708f, 0.0726f, 0.0741f, 0.0753f, 0.0797f };
constexpr float preset0_gainL[preset0Count] = { 0.841f, 0.504f, 0.491f, 0.379f, 0.380f, 0.346f,
                                                0.289f, 0.272f, 0.192f, 0.193f, 0.217f, 0.181f,
                                                0.180f, 0.181f, 0.176f, 0.142f, 0.167f, 0.134f };
constexpr float preset0_delayR[preset0Count] = { 0.0053f, 0.0225f, 0.0235f, 0.0278f, 0.0290f, 0.0288f,
                                                 0.0468f, 0.0475f, 0.0582f, 0.0577f, 0.0575f, 0.0622f,
                                                 0.0697f, 0.0718f, 0.0736f, 0.0751f, 0.0763f, 0.0817f };
constexpr float preset0_gainR[preset0Count] = { 0.842f, 0.506f, 0.489f, 0.382f, 0.300f, 0.346f,
                                                0.290f, 0.271f, 0.193f, 0.192f, 0.217f, 0.195f,
                                                0.192f, 0.166f, 0.186f, 0.131f, 0.168f, 0.133f };

long historyLength (const float* delays, long count)
{
    float longest = 0.0f;
    for (long i = 0; i < count; ++i)
        longest = std::max (longest, delays[i]);
    return (long) std::trunc (longest + 10.0f);
}
} // namespace

rvb::earlyref_f::earlyref_f()
{
    setdryr (0.8f);
    setwetr (0.5f);
    setwidth (0.2f);

    setCrossAndDiffusion (0.3f);

    presetNumber = 0;
    loadPresetReflection (0);

    // Designed once, for the construction rate: at other rates the corners move with it.
    outLPFreq = std::min (sampleRate / 2.0f, 20000.0f);
    outHPFreq = std::min (sampleRate / 2.0f, 4.0f);
    outLP_L.setLPF (outLPFreq, sampleRate);
    outLP_R.setLPF (outLPFreq, sampleRate);
    outHP_L.setHPF (outHPFreq, sampleRate);
    outHP_R.setHPF (outHPFreq, sampleRate);

    mute();
}

rvb::earlyref_f::~earlyref_f() = default;

void rvb::earlyref_f::setFsFactors()
{
    revbase_f::setFsFactors();

    setCrossAndDiffusion (0.2f);
    loadPresetReflection (presetNumber);
}

void rvb::earlyref_f::setCrossAndDiffusion (float crossDelayMs)
{
    // The cross paths and the diffusion follow the sample rate only, not the size factor.
    crossDelaySamples = (long) std::trunc (sampleRate * crossDelayMs / 1000.0f);
    crossDelayL.setsize (crossDelaySamples);
    crossDelayR.setsize (crossDelaySamples);

    crossAP_L.setAllpass (crossAPFreq, crossAPBandwidth, sampleRate);
    crossAP_R.setAllpass (crossAPFreq, crossAPBandwidth, sampleRate);
    diffAP_L.setAllpass (diffAPFreq, diffAPBandwidth, sampleRate);
    diffAP_R.setAllpass (diffAPFreq, diffAPBandwidth, sampleRate);
}

void rvb::earlyref_f::loadPresetReflection (long number)
{
    // Only preset 0 is built in; any other number falls back to it.
    (void) number;
    presetNumber = 0;
    loadReflection (preset0_delayL, preset0_gainL, preset0_delayR, preset0_gainR, preset0Count, preset0Count);
}

void rvb::earlyref_f::releaseTables() noexcept
{
    gainL.reset();
    gainR.reset();
    delayL.reset();
    delayR.reset();
    tapCountL = tapCountR = 0;
}

void rvb::earlyref_f::loadReflection (const float* delaysL, const float* gainsL, const float* delaysR,
                                      const float* gainsR, long countL, long countR)
{
    if (tapCountL != 0 && tapCountR != 0)
        releaseTables();

    try
    {
        gainL.reset (new float[(size_t) countL]);
        gainR.reset (new float[(size_t) countR]);
        delayL.reset (new float[(size_t) countL]);
        delayR.reset (new float[(size_t) countR]);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "earlyref::loadReflection() bad_alloc\n");
        releaseTables();
        throw;
    }

    tapCountL = countL;
    tapCountR = countR;
    const float scale = getTotalFactorFs();
    for (long i = 0; i < countL; ++i)
    {
        gainL[i] = gainsL[i];
        delayL[i] = delaysL[i] * scale;
    }
    for (long i = 0; i < countR; ++i)
    {
        gainR[i] = gainsR[i];
        delayR[i] = delaysR[i] * scale;
    }

    lineL.setsize (historyLength (delayL.get(), countL));
    lineR.setsize (historyLength (delayR.get(), countR));
    mute();
}

void rvb::earlyref_f::mute()
{
    revbase_f::mute();
    lineL.mute();
    lineR.mute();
    crossDelayL.mute();
    crossDelayR.mute();
    crossAP_L.mute();
    diffAP_L.mute();
    crossAP_R.mute();
    diffAP_R.mute();
}

void rvb::earlyref_f::processreplace (float* inL, float* inR, float* outL, float* outR, long n)
{
    if (n <= 0 || tapCountL == 0 || tapCountR == 0)
        return;

    for (long k = 0; k < n; ++k)
    {
        outL[k] = dryR * dryDelayL.process (inL[k]);
        outR[k] = dryR * dryDelayR.process (inR[k]);

        lineL.push (inL[k]);
        lineR.push (inR[k]);

        float sL = 0.0f;
        for (long i = 0; i < tapCountL; ++i)
            sL += gainL[i] * lineL.tap ((long) delayL[i]);
        float sR = 0.0f;
        for (long i = 0; i < tapCountR; ++i)
            sR += gainR[i] * lineR.tap ((long) delayR[i]);

        sL = wetDelayL.process (sL);
        sR = wetDelayR.process (sR);

        const float cL = crossAP_L.process (crossDelayL.process (inR[k] + sR));
        const float vL = wet1 * sL + wet2 * cL;
        outL[k] += outLP_L.process (outHP_L.process (diffAP_L.process (vL)));

        const float cR = crossAP_R.process (crossDelayR.process (inL[k] + sL));
        const float vR = wet1 * sR + wet2 * cR;
        outR[k] += outLP_R.process (outHP_R.process (diffAP_R.process (vR)));
    }
}
