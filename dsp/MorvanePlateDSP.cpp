#include "MorvanePlateDSP.h"

#include "FilterDesign.h"

#include <cmath>

MorvanePlateDSP::MorvanePlateDSP()
{
    for (auto* bank : { &inputDamp, &outputHigh, &outputLow })
        for (auto& filter : *bank)
            filter.coefficients = mv::makeCoefficientStorage (1);
}

void MorvanePlateDSP::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    if ((float) newSampleRate > 0.0f)
    {
        early.setSampleRate ((float) newSampleRate);
        tank.setSampleRate ((float) newSampleRate);
    }

    const int levelSteps = (int) std::floor (0.01 * newSampleRate);
    const int modulationSteps = (int) std::floor (0.02 * newSampleRate);
    for (auto* smoother : { &earlySendSmoothed, &earlyLvlSmoothed, &lateLvlSmoothed, &widthSmoothed })
        smoother->reset (levelSteps);
    modRateSmoothed.reset (modulationSteps);
    modDepthSmoothed.reset (modulationSteps);

    for (auto* bank : { &inputDamp, &outputHigh, &outputLow })
        for (auto& filter : *bank)
            filter.reset();

    early.mute();
    tank.mute();
    blocksSized = false;
    updateFilters();
}

void MorvanePlateDSP::updateFilters()
{
    const float fs = (float) sampleRate;
    const float highCut = juce::jlimit (2000.0f, 0.45f * fs, params.dampingHiFreq);
    const float lowCut = juce::jlimit (20.0f, 2000.0f, params.dampingLoFreq);
    inputDampCutoff = highCut;

    const auto lowPass = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (sampleRate, highCut);
    const auto highPass = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (sampleRate, lowCut);
    for (size_t channel = 0; channel < 2; ++channel)
    {
        mv::writeCoefficients (*inputDamp[channel].coefficients, lowPass);
        mv::writeCoefficients (*outputHigh[channel].coefficients, highPass);
        mv::writeCoefficients (*outputLow[channel].coefficients, lowPass);
        inputDamp[channel].reset();
        outputHigh[channel].reset();
        outputLow[channel].reset();
    }

    outputHighGain = mv::decibelsToGain (-3.0f * params.dampingHiMult);
    outputLowGain = mv::decibelsToGain (-1.5f * params.dampingLoMult);
}

void MorvanePlateDSP::clearReverb() noexcept
{
    early.mute();
    tank.mute();
}

void MorvanePlateDSP::applyParams()
{
    tank.setDcCut (juce::jlimit (5.0f, 200.0f, params.dcCut));
    tank.setSpinDiff (juce::jlimit (0.0f, 0.5f, params.spinDiff));
    tank.setSpinLim (params.spinLim < params.modRate ? params.modRate : std::min (params.spinLim, 10.0f));
    tank.setWander (juce::jlimit (0.0f, 1.0f, params.wander));

    earlySendSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, params.earlySend));
    earlyLvlSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, params.earlyLvl));
    lateLvlSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, params.lateLvl));
    modRateSmoothed.setTargetValue (juce::jlimit (0.05f, 5.0f, params.modRate));
    modDepthSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, params.modDepth));
    widthSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, params.width));

    if (! blocksSized || params.roomSize != sizedRoomSize)
    {
        const float r = 0.05f + 0.94f * params.roomSize;
        const float e = 0.12f + 0.88f * (r - 0.05f) / 0.94f;
        if (e > 0.0f)
            early.setRSFactor (e);
        if (r > 0.0f)
            tank.setRSFactor (r);
        sizedRoomSize = params.roomSize;
    }

    const float preDelay = juce::jlimit (0.0f, 250.0f, params.preDelay);
    if (! blocksSized || preDelay != sizedPreDelay)
    {
        early.setPreDelay (preDelay);
        sizedPreDelay = preDelay;
    }
    blocksSized = true;

    tank.setDiffusion ((1.0f - params.diffusion) * 0.85f);
    tank.setDecay (juce::jlimit (0.1f, 12.0f, params.decay));

    if (params.dampingHiFreq != applied.dampingHiFreq || params.dampingLoFreq != applied.dampingLoFreq
        || params.dampingHiMult != applied.dampingHiMult || params.dampingLoMult != applied.dampingLoMult)
        updateFilters();

    applied = params;
}

void MorvanePlateDSP::process (float* const* in, float* const* out, int n) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    if (params.differsFrom (applied))
        applyParams();

    earlyL.fill (0.0f);
    earlyR.fill (0.0f);
    tankL.fill (0.0f);
    tankR.fill (0.0f);

    for (int offset = 0; offset < n; offset += chunkSize)
        renderChunk (in, out, offset, std::min (chunkSize, n - offset));
}

void MorvanePlateDSP::renderChunk (float* const* in, float* const* out, int offset, int n) noexcept
{
    ++chunksRendered;
    float* inL = in[0] + offset;
    float* inR = in[1] + offset;
    early.processreplace (inL, inR, earlyL.data(), earlyR.data(), n);

    const float send = earlySendSmoothed.getNextValue();
    std::array<float, chunkSize> tankInL, tankInR;
    for (int i = 0; i < n; ++i)
    {
        tankInL[(size_t) i] = inputDamp[0].processSample (inL[i] + send * earlyL[(size_t) i]);
        tankInR[(size_t) i] = inputDamp[1].processSample (inR[i] + send * earlyR[(size_t) i]);
    }

    const float rate = modRateSmoothed.getNextValue();
    tank.setSpin (rate);
    const float depth = modDepthSmoothed.getNextValue();
    const float k = juce::jlimit (2.0f, 25.0f, 25.0f - 23.0f * (rate - 0.05f) / 4.95f);
    const float noiseShare = k * depth * 0.001f;
    tank.setModNoise (noiseShare);
    tank.setFeedbackNoise (1.618f * noiseShare);

    tank.processreplace (tankInL.data(), tankInR.data(), tankL.data(), tankR.data(), n);

    float* outL = out[0] + offset;
    float* outR = out[1] + offset;
    for (int i = 0; i < n; ++i)
    {
        const float tl = tankL[(size_t) i];
        const float tr = tankR[(size_t) i];
        const float lateL = outputHigh[0].processSample (tl) * outputHighGain + outputLow[0].processSample (tl) * outputLowGain;
        const float lateR = outputHigh[1].processSample (tr) * outputHighGain + outputLow[1].processSample (tr) * outputLowGain;
        const float earlyLevel = earlyLvlSmoothed.getNextValue();
        const float lateLevel = lateLvlSmoothed.getNextValue();
        const float w = widthSmoothed.getNextValue();
        const float mid = (lateL + lateR) * 0.5f;
        const float left = lateLevel * (mid + w * (lateL - mid)) + earlyLevel * earlyL[(size_t) i];
        const float right = lateLevel * (mid + w * (lateR - mid)) + earlyLevel * earlyR[(size_t) i];
        outL[i] = juce::jlimit (-outputLimit, outputLimit, left);
        outR[i] = juce::jlimit (-outputLimit, outputLimit, right);
    }
}
