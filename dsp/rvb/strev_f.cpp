#include "strev_f.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lengths and output taps of the plate at 29761 Hz.
constexpr long inputAPLengths[] = { 142, 107, 379, 277 };
constexpr long modAPLengthL = 672, modAPLengthR = 908, modExcursion = 32;
constexpr long decayAPLengthL = 1800, decayAPLengthR = 2656;
constexpr long tankLengthL1 = 4453, tankLengthL2 = 3720, tankLengthR1 = 4217, tankLengthR2 = 3163;
constexpr long tapLengthsL[] = { 266, 2974, 1913, 1996, 1990, 187, 1066 };
constexpr long tapLengthsR[] = { 353, 3627, 1228, 2673, 2111, 335, 121 };

bool isPositiveNormal (float value) noexcept
{
    return std::isnormal (value) && value > 0.0f;
}
} // namespace

rvb::strev_f::strev_f()
{
    noiseTable.alloc (noiseLength, 1);
    noiseTable.mute();
    noiseCounter = 0;
    tankDelay = 0;

    setDecay (1.0f);
    setDcCut (10.0f);
    applyDiffusionAmounts();
    setInDamp (10000.0f);
    setTankDamp (4000.0f);
    setOutDamp (10000.0f);
    setSpin (1.0f);
    setSpinDiff (0.1f);
    setSpinLim (10.0f);
    setModNoise (0.05f);
    setFeedbackNoise (0.03f);
}

rvb::strev_f::~strev_f() = default;

void rvb::strev_f::setFsFactors()
{
    revbase_f::setFsFactors();

    const float factor = getTotalFactorFs() / baseSampleRate;
    const float modFactor = getTotalSampleRate() / baseSampleRate;
    const long excursion = f_ (modExcursion, modFactor);

    inputAP1.setsize (f_ (inputAPLengths[0], factor));
    inputAP2.setsize (f_ (inputAPLengths[1], factor));
    inputAP3.setsize (f_ (inputAPLengths[2], factor));
    inputAP4.setsize (f_ (inputAPLengths[3], factor));
    modAP_L.setsize (f_ (modAPLengthL, factor), excursion);
    modAP_R.setsize (f_ (modAPLengthR, factor), excursion);
    decayAP_L.setsize (f_ (decayAPLengthL, factor));
    decayAP_R.setsize (f_ (decayAPLengthR, factor));
    tankDelayL1.setsize (f_ (tankLengthL1, factor));
    tankDelayL2.setsize (f_ (tankLengthL2, factor));
    tankDelayR1.setsize (f_ (tankLengthR1, factor));
    tankDelayR2.setsize (f_ (tankLengthR2, factor));

    for (int i = 0; i < numTaps; ++i)
    {
        tapL[(size_t) i] = f_ (tapLengthsL[i], factor);
        tapR[(size_t) i] = f_ (tapLengthsR[i], factor);
    }

    tankDelay = (tankDelayL1.getsize() + tankDelayL2.getsize() + tankDelayR1.getsize() + tankDelayR2.getsize()) / 4;

    setDecay (decayTime);
    setDcCut (dcCutFreq);
    applyDiffusionAmounts();
    setInDamp (inDampFreq);
    setTankDamp (tankDampFreq);
    setOutDamp (outDampFreq);
    setSpin (spin);
    setSpinDiff (spinDiff);
    setSpinLim (spinLim);
    setWander (wander);
}

void rvb::strev_f::applyDiffusionAmounts() noexcept
{
    inputAP1.setfeedback (-inputDiffusion1);
    inputAP2.setfeedback (-inputDiffusion1);
    inputAP3.setfeedback (-inputDiffusion2);
    inputAP4.setfeedback (-inputDiffusion2);
    decayAP_L.setfeedback (-decayDiffusion1);
    decayAP_R.setfeedback (-decayDiffusion1);
    for (auto* ap : { &modAP_L, &modAP_R })
    {
        ap->setfeedback (decayDiffusion2);
        ap->setfeedbackNow (decayDiffusion2);
    }
}

void rvb::strev_f::mute()
{
    revbase_f::mute();
    for (auto* ap : { &inputAP1, &inputAP2, &inputAP3, &inputAP4, &decayAP_L, &decayAP_R })
        ap->mute();
    modAP_L.mute();
    modAP_R.mute();
    for (auto* line : { &tankDelayL1, &tankDelayL2, &tankDelayR1, &tankDelayR2 })
        line->mute();
    dcCut.mute();
    for (auto* filter : { &inDampLP, &tankDampLP_L, &tankDampLP_R, &outDampLP_L, &outDampLP_R, &modLP_L, &modLP_R })
        filter->mute();
    lfoL.mute();
    lfoR.mute();
    noiseTable.mute();
    noiseCounter = 0;
    // Every render that starts from silence draws the same noise.
    random.reseed (noiseSeed);
}

void rvb::strev_f::seedNoise (std::uint64_t seed)
{
    noiseSeed = seed;
    random.reseed (seed);
}

void rvb::strev_f::setDecay (float seconds)
{
    decayTime = seconds;
    const float back = decayTime * getTotalSampleRate();
    decay = isPositiveNormal (back) ? std::pow (10.0f, -3.0f * (float) tankDelay / back) : 0.0f;
    if (autoDiffusion)
    {
        decayDiffusion2 = (float) std::min (0.5, std::max (0.25, (double) decay + 0.15));
        for (auto* ap : { &modAP_L, &modAP_R })
        {
            ap->setfeedback (decayDiffusion2);
            ap->setfeedbackNow (decayDiffusion2);
        }
    }
}

void rvb::strev_f::setDcCut (float hz)
{
    dcCutFreq = limFs2 (hz);
    dcCut.setCutOnFreq (dcCutFreq, getTotalSampleRate());
}

void rvb::strev_f::setInDamp (float hz)
{
    inDampFreq = limFs2 (hz);
    inDampLP.setLPF (inDampFreq, getTotalSampleRate());
}

void rvb::strev_f::setTankDamp (float hz)
{
    tankDampFreq = limFs2 (hz);
    tankDampLP_L.setLPF (tankDampFreq, getTotalSampleRate());
    tankDampLP_R.setLPF (tankDampFreq, getTotalSampleRate());
}

void rvb::strev_f::setOutDamp (float hz)
{
    outDampFreq = limFs2 (hz);
    outDampLP_L.setLPF (outDampFreq, getTotalSampleRate());
    outDampLP_R.setLPF (outDampFreq, getTotalSampleRate());
}

void rvb::strev_f::setDiffusion (float amount)
{
    inputDiffusion1 = inputDiffusion2 = decayDiffusion1 = decayDiffusion2 = amount;
    applyDiffusionAmounts();
}

void rvb::strev_f::setSpin (float hz)
{
    if (hz > 0.0f)
    {
        spin = limFs2 (hz);
        const float fs = getTotalSampleRate();
        lfoL.setStep (spin / fs);
        lfoR.setStep ((spin + spinDiff) / fs);
    }
    else
    {
        spin = 0.0f;
        lfoL.stop();
        lfoR.stop();
    }
}

void rvb::strev_f::setSpinDiff (float hz)
{
    spinDiff = limFs2 (hz);
    setSpin (spin);
}

void rvb::strev_f::setSpinLim (float hz)
{
    spinLim = limFs2 (hz);
    modLP_L.setLPF (spinLim, getTotalSampleRate());
    modLP_R.setLPF (spinLim, getTotalSampleRate());
}

void rvb::strev_f::setWander (float amount)
{
    wander = std::clamp (amount, 0.0f, 1.0f);
}

std::array<long, 12> rvb::strev_f::getLineLengths() const noexcept
{
    return { inputAP1.getsize(),    inputAP2.getsize(),    inputAP3.getsize(),    inputAP4.getsize(),
             modAP_L.getsize() - modAP_L.getexcursion(), modAP_R.getsize() - modAP_R.getexcursion(),
             decayAP_L.getsize(),   decayAP_R.getsize(),   tankDelayL1.getsize(), tankDelayL2.getsize(),
             tankDelayR1.getsize(), tankDelayR2.getsize() };
}

void rvb::strev_f::generateNoise() noexcept
{
    float* table = noiseTable.left;
    const long n = noiseLength;
    table[0] = 0.0f;
    if (n < 2)
        return;

    const float v = noiseRoughness;
    float amplitude = (float) (2.0 * (double) (v * v) + 0.3);
    const float halving = std::pow (2.0f, v);
    constexpr float half31 = 1073741824.0f;      // 2^30
    constexpr float full31 = 2147483648.0f;      // 2^31

    // Periodic midpoint displacement: each halving of the segment divides the spread by 2^v.
    for (long t = n; t >= 2; t /= 2)
    {
        for (long i = 0; i < n / t; ++i)
        {
            const float u = table[i * t] + table[(i * t + t) % n];
            const float r = (float) random.next();
            table[i * t + t / 2] = std::clamp (u / 2.0f + 2.0f * amplitude * (r - half31) / full31, -1.0f, 1.0f);
        }
        amplitude = amplitude / halving;
    }
}

float rvb::strev_f::nextNoise() noexcept
{
    long c = noiseCounter;
    if (c == 0)
    {
        generateNoise();
        c = noiseLength;
    }
    noiseCounter = c - 1;
    return noiseTable.left[noiseLength - c];
}

void rvb::strev_f::processreplace (float* inL, float* inR, float* outL, float* outR, long n)
{
    for (long k = 0; k < n; ++k)
    {
        const float inputL = inL[k];
        const float inputR = inR[k];

        float d = sanitize (dcCut.process ((inputL + inputR) * 0.5f));
        d = inDampLP.process (d);
        d = inputAP1.process (d);
        d = inputAP2.process (d);
        d = inputAP3.process (d);
        d = inputAP4.process (d);

        const float feedL = decay * tankDelayR2.current();
        const float feedR = decay * tankDelayL2.current();

        const float noise = nextNoise();
        const float modL = modLP_L.process (wander * (lfoL.process() + modNoise * noise));
        const float modR = modLP_R.process (wander * (lfoR.process() - modNoise * noise));

        modAP_L.setfeedbackNow (modAP_L.getfeedback() + feedbackNoise * noise);
        const float aL = modAP_L.process (feedL + d, modL);
        const float bL = tankDampLP_L.process (tankDelayL1.process (aL));
        tankDelayL2.process (decayAP_L.process (decay * bL));

        modAP_R.setfeedbackNow (modAP_R.getfeedback() - feedbackNoise * noise);
        const float aR = modAP_R.process (feedR + d, modR);
        const float bR = tankDampLP_R.process (tankDelayR1.process (aR));
        tankDelayR2.process (decayAP_R.process (decay * bR));

        float yL = tankDelayR1.readBehind (tapL[0]);
        yL += tankDelayR1.readBehind (tapL[1]);
        yL -= decayAP_R.readBehind (tapL[2]);
        yL += tankDelayR2.readBehind (tapL[3]);
        yL -= tankDelayL1.readBehind (tapL[4]);
        yL -= decayAP_L.readBehind (tapL[5]);
        yL -= tankDelayL2.readBehind (tapL[6]);

        float yR = tankDelayL1.readBehind (tapR[0]);
        yR += tankDelayL1.readBehind (tapR[1]);
        yR -= decayAP_L.readBehind (tapR[2]);
        yR += tankDelayL2.readBehind (tapR[3]);
        yR -= tankDelayR1.readBehind (tapR[4]);
        yR -= decayAP_R.readBehind (tapR[5]);
        yR -= tankDelayR2.readBehind (tapR[6]);

        yL = wetDelayL.process (outDampLP_L.process (yL));
        yR = wetDelayR.process (outDampLP_R.process (yR));

        outL[k] = sanitize (dryR * dryDelayL.process (inputL) + (wet1 * yL + wet2 * yR));
        outR[k] = sanitize (dryR * dryDelayR.process (inputR) + (wet1 * yR + wet2 * yL));
    }
}
