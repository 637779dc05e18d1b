#include "strev_f.h"

#include "lane_pair.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
    // Re-sizing replaces any glide in progress.
    sizeFade.stop();
    coefficientGlide.stop();
    sizeFadePending = false;
    pendingFactor = 0.0f;
    fadeSpacingLeft = 0;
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

void rvb::strev_f::setAllpassFeedbacks (float input1, float input2, float decay1, float decay2) noexcept
{
    inputAP1.setfeedback (-input1);
    inputAP2.setfeedback (-input1);
    inputAP3.setfeedback (-input2);
    inputAP4.setfeedback (-input2);
    decayAP_L.setfeedback (-decay1);
    decayAP_R.setfeedback (-decay1);
    modAP_L.setfeedback (decay2);
    modAP_R.setfeedback (decay2);
}

void rvb::strev_f::applyDiffusionAmounts() noexcept
{
    setAllpassFeedbacks (inputDiffusion1, inputDiffusion2, decayDiffusion1, decayDiffusion2);
    modAP_L.setfeedbackNow (decayDiffusion2);
    modAP_R.setfeedbackNow (decayDiffusion2);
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
    // Every render that starts from silence draws the same noise.
    noise.mute();
}

void rvb::strev_f::seedNoise (std::uint64_t seed)
{
    noise.seed (seed);
}

void rvb::strev_f::setDecay (float seconds)
{
    decayTime = seconds;
    const float back = decayTime * getTotalSampleRate();
    decay = isPositiveNormal (back) ? std::pow (10.0f, -3.0f * (float) tankDelay / back) : 0.0f;
    decayInUse = decay;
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

void rvb::strev_f::noiseRun (float* out, long m) noexcept
{
    noise.read (out, m);
}

float rvb::strev_f::nextNoise() noexcept
{
    float value;
    noiseRun (&value, 1);
    return value;
}

void rvb::strev_f::processreplace (float* inL, float* inR, float* outL, float* outR, long n)
{
    if (pendingFactor > 0.0f && ! sizeFade.active() && fadeSpacingLeft <= 0)
        startSizeFade (std::exchange (pendingFactor, 0.0f));
    fadeSpacingLeft = std::max (0L, fadeSpacingLeft - std::max (0L, n));
    long k = 0;
    // Stretches that end where a glide does, so that each lands at its exact
    // sample; every glide runs the way the tank does at rest, with each sample's
    // coefficients and head gains.
    while (k < n && isGliding())
    {
        auto& run = glideRun;
        long m = std::min (n - k, (long) run.decay.size());
        for (const auto* glide : { &sizeFade, &coefficientGlide })
            if (glide->active())
                m = std::min (m, glide->samplesLeft());
        const bool fading = sizeFade.active();
        const bool coefficientsMove = coefficientGlide.active();
        const auto atRest = currentCoefficients();
        for (long j = 0; j < m; ++j)
        {
            const auto now = coefficientsMove ? coefficientsAt (coefficientGlide.next()) : atRest;
            run.decay[(size_t) j] = now.decay;
            run.inputAmount1[(size_t) j] = -now.inputDiffusion1;
            run.inputAmount2[(size_t) j] = -now.inputDiffusion2;
            run.decayAmount1[(size_t) j] = -now.decayDiffusion1;
            run.decayAmount2[(size_t) j] = now.decayDiffusion2;
            if (fading)
            {
                const float position = sizeFade.next();
                const auto loop = glide_f::complementary (position), taps = glide_f::equalPower (position);
                run.loopFrom[(size_t) j] = loop.from;
                run.loopTo[(size_t) j] = loop.to;
                run.tapFrom[(size_t) j] = taps.from;
                run.tapTo[(size_t) j] = taps.to;
            }
        }
        if (fading)
            processSamples<true> (inL + k, inR + k, outL + k, outR + k, m, &run);
        else
            processSamples<false> (inL + k, inR + k, outL + k, outR + k, m, &run);
        finishGlides();
        k += m;
    }
    processSamples<false> (inL + k, inR + k, outL + k, outR + k, n - k);
}

template <bool fading>
void rvb::strev_f::processSamples (const float* inL, const float* inR, float* outL, float* outR, long n,
                                   const GlideRun* ramp) noexcept
{
    // The recursion runs stage by stage over a run no longer than the tank delays
    // (at both lengths while they cross-fade), and the output taps are read after
    // it, tap by tap, as long as no write of the run reaches a tap first.
    const ringbuffer_f* tapped[] = { &tankDelayL1, &tankDelayL2, &tankDelayR1, &tankDelayR2, &decayAP_L, &decayAP_R };
    long longestRun = tapRun;
    for (const auto* line : { &tankDelayL1, &tankDelayL2, &tankDelayR1, &tankDelayR2 })
        longestRun = std::min (longestRun, line->getsize());
    for (const auto* line : tapped)
        longestRun = std::min (longestRun, line->getcapacity() - line->getsize() + 1);
    if constexpr (fading)
    {
        // The same lines at their new lengths (a tap is never longer than its line).
        const size_t tappedLines[] = { 8, 9, 10, 11, 6, 7 };
        for (size_t i = 0; i < 6; ++i)
        {
            const long length = lineTo[tappedLines[i]];
            if (i < 4)
                longestRun = std::min (longestRun, length);
            longestRun = std::min (longestRun, tapped[i]->getcapacity() - length + 1);
        }
    }
    longestRun = std::max (longestRun, 1L);
    std::array<float, tapRun> tappedL, tappedR;
    for (long start = 0; start < n; start += longestRun)
    {
        const long m = std::min (longestRun, n - start);
        if constexpr (fading)
        {
            recurseFading (inL + start, inR + start, m, *ramp, start);
            readTaps (m, tappedL.data(), tappedR.data(), ramp, start);
        }
        else
        {
            recurse (inL + start, inR + start, m, ramp, start);
            readTaps (m, tappedL.data(), tappedR.data());
        }
        finishRun (inL + start, inR + start, tappedL.data(), tappedR.data(), outL + start, outR + start, m);
    }
}

void rvb::strev_f::readTaps (long m, float* yL, float* yR, const GlideRun* ramp, long offset) const noexcept
{
    // Each side's taps in the order they are summed, with their signs (the first
    // one starts the sum).
    struct Tap
    {
        const ringbuffer_f* line;
        int sign;
    };
    using Pattern = std::array<Tap, numTaps>;
    const Pattern left { { { &tankDelayR1, 0 }, { &tankDelayR1, 1 }, { &decayAP_R, -1 }, { &tankDelayR2, 1 },
                           { &tankDelayL1, -1 }, { &decayAP_L, -1 }, { &tankDelayL2, -1 } } };
    const Pattern right { { { &tankDelayL1, 0 }, { &tankDelayL1, 1 }, { &decayAP_L, -1 }, { &tankDelayL2, 1 },
                            { &tankDelayR1, -1 }, { &decayAP_R, -1 }, { &tankDelayR2, -1 } } };
    auto combine = [m] (const Pattern& pattern, const std::array<long, numTaps>& lengths, float* y) noexcept {
        for (size_t i = 0; i < (size_t) numTaps; ++i)
        {
            const auto& [line, sign] = pattern[i];
            if (sign == 0)
                line->combineTapRun<0> (lengths[i], m, y);
            else if (sign > 0)
                line->combineTapRun<1> (lengths[i], m, y);
            else
                line->combineTapRun<-1> (lengths[i], m, y);
        }
    };
    // While the size cross-fades, each tap is read at both lengths, on equal power.
    auto crossfade = [m, ramp, offset] (const Pattern& pattern, const std::array<long, numTaps>& fromLengths,
                                        const std::array<long, numTaps>& toLengths, float* y) noexcept {
        std::fill (y, y + m, 0.0f);
        for (size_t i = 0; i < (size_t) numTaps; ++i)
        {
            const auto& [line, sign] = pattern[i];
            for (auto [length, weights] : { std::pair { fromLengths[i], ramp->tapFrom.data() + offset },
                                            std::pair { toLengths[i], ramp->tapTo.data() + offset } })
            {
                if (sign >= 0)
                    line->combineWeightedTapRun<1> (length, m, weights, y);
                else
                    line->combineWeightedTapRun<-1> (length, m, weights, y);
            }
        }
    };
    if (ramp == nullptr)
    {
        combine (left, tapL, yL);
        combine (right, tapR, yR);
    }
    else
    {
        crossfade (left, tapFromL, tapL, yL);
        crossfade (right, tapFromR, tapR, yR);
    }
}

void rvb::strev_f::finishRun (const float* inL, const float* inR, float* yL, float* yR, float* outL, float* outR,
                              long m) noexcept
{
    iir1_pair (outDampLP_L, outDampLP_R).processRun (yL, yR, m);
    std::array<float, tapRun> wetLeft, wetRight, dryL, dryRight;
    wetDelayL.processRun (yL, wetLeft.data(), m);
    wetDelayR.processRun (yR, wetRight.data(), m);
    dryDelayL.processRun (inL, dryL.data(), m);
    dryDelayR.processRun (inR, dryRight.data(), m);
    for (long k = 0; k < m; ++k)
    {
        outL[k] = sanitizeFlat (dryR * dryL[k] + (wet1 * wetLeft[k] + wet2 * wetRight[k]));
        outR[k] = sanitizeFlat (dryR * dryRight[k] + (wet1 * wetRight[k] + wet2 * wetLeft[k]));
    }
}

template <typename DecayAt, typename AmountAt>
void rvb::strev_f::recurseIndependent (const float* inL, const float* inR, long m, RecursionRun& run,
                                       DecayAt&& decayAt, AmountAt&& modulatedAmountAt) noexcept
{
    auto& [d, noiseSamples, modL, modR, feedbackL, feedbackR, aL, aR, bL, bR] = run;
    // One loop, so that the processor overlaps the chains. The coefficients are
    // fixed at rest, or each sample's own during a glide (the decay in both lanes).
    auto blocker = dcCut;     // copies the compiler keeps in registers
    auto inputDamp = inDampLP;
    lfo_pair oscillators (lfoL, lfoR);
    iir1_pair modulation (modLP_L, modLP_R), damping (tankDampLP_L, tankDampLP_R);
    const lanes_f wandering = lanes (wander, wander);
    for (long k = 0; k < m; ++k)
    {
        d[k] = inputDamp.process (sanitize (blocker.process ((inL[k] + inR[k]) * 0.5f)));

        const float shared = modNoise * noiseSamples[k];
        storeLanes (modulation.process (wandering * (oscillators.process() + lanes (shared, -shared))), modL.data(),
                    modR.data(), k);
        const float amount = modulatedAmountAt (k);
        feedbackL[k] = amount + feedbackNoise * noiseSamples[k];
        feedbackR[k] = amount - feedbackNoise * noiseSamples[k];

        storeLanes (damping.process (lanesAt (bL.data(), bR.data(), k)) * decayAt (k), bL.data(), bR.data(), k);
    }
    dcCut = blocker;
    inDampLP = inputDamp;
}

void rvb::strev_f::recurse (const float* inL, const float* inR, long m, const GlideRun* ramp, long offset) noexcept
{
    RecursionRun run;
    auto& [d, noiseSamples, modL, modR, feedbackL, feedbackR, aL, aR, bL, bR] = run;

    // The run is no longer than the tank delays, so what they give during it was
    // stored before it: each branch's feed from the other, and each one's own
    // first delay.
    tankDelayR2.peekRun (m, aL.data());
    tankDelayL2.peekRun (m, aR.data());
    tankDelayL1.peekRun (m, bL.data());
    tankDelayR1.peekRun (m, bR.data());
    noiseRun (noiseSamples.data(), m);

    auto independent = [&] (auto&& decayAt, auto&& amountAt) noexcept {
        recurseIndependent (inL, inR, m, run, decayAt, amountAt);
    };
    if (ramp == nullptr)
    {
        const float decayNow = decayInUse, amount = modAP_L.getfeedback();
        const lanes_f decaying = lanes (decayNow, decayNow);
        independent ([decaying] (long) noexcept { return decaying; }, [amount] (long) noexcept { return amount; });
        for (auto* ap : { &inputAP1, &inputAP2, &inputAP3, &inputAP4 })
            ap->processRun (d.data(), m);
        for (long k = 0; k < m; ++k)
        {
            aL[k] = decayNow * aL[k] + d[k];
            aR[k] = decayNow * aR[k] + d[k];
        }
    }
    else
    {
        const float* decays = ramp->decay.data() + offset;
        independent ([decays] (long k) noexcept { return lanes (decays[k], decays[k]); },
                     [amounts = ramp->decayAmount2.data() + offset] (long k) noexcept { return amounts[k]; });
        inputAP1.processRun (d.data(), m, ramp->inputAmount1.data() + offset);
        inputAP2.processRun (d.data(), m, ramp->inputAmount1.data() + offset);
        inputAP3.processRun (d.data(), m, ramp->inputAmount2.data() + offset);
        inputAP4.processRun (d.data(), m, ramp->inputAmount2.data() + offset);
        for (long k = 0; k < m; ++k)
        {
            aL[k] = decays[k] * aL[k] + d[k];
            aR[k] = decays[k] * aR[k] + d[k];
        }
    }
    allpassm_f::processRunPair (modAP_L, modAP_R, aL.data(), aR.data(), modL.data(), modR.data(), feedbackL.data(),
                                feedbackR.data(), m);
    tankDelayL1.pushRun (aL.data(), m);
    tankDelayR1.pushRun (aR.data(), m);
    if (ramp == nullptr)
    {
        decayAP_L.processRun (bL.data(), m);
        decayAP_R.processRun (bR.data(), m);
    }
    else
    {
        decayAP_L.processRun (bL.data(), m, ramp->decayAmount1.data() + offset);
        decayAP_R.processRun (bR.data(), m, ramp->decayAmount1.data() + offset);
    }
    tankDelayL2.pushRun (bL.data(), m);
    tankDelayR2.pushRun (bR.data(), m);
}

void rvb::strev_f::recurseFading (const float* inL, const float* inR, long m, const GlideRun& ramp, long offset) noexcept
{
    RecursionRun run;
    auto& [d, noiseSamples, modL, modR, feedbackL, feedbackR, aL, aR, bL, bR] = run;
    const float* from = ramp.loopFrom.data() + offset;
    const float* to = ramp.loopTo.data() + offset;
    auto peek = [&] (const ringbuffer_f& line, size_t i, float* out) noexcept {
        line.peekCrossfadeRun (lineFrom[i], lineTo[i], m, from, to, out);
    };
    peek (tankDelayR2, 11, aL.data());
    peek (tankDelayL2, 9, aR.data());
    peek (tankDelayL1, 8, bL.data());
    peek (tankDelayR1, 10, bR.data());
    noiseRun (noiseSamples.data(), m);

    const float* decays = ramp.decay.data() + offset;
    recurseIndependent (inL, inR, m, run, [decays] (long k) noexcept { return lanes (decays[k], decays[k]); },
                        [amounts = ramp.decayAmount2.data() + offset] (long k) noexcept { return amounts[k]; });
    allpass_f* inputs[] = { &inputAP1, &inputAP2, &inputAP3, &inputAP4 };
    const float* inputAmounts[] = { ramp.inputAmount1.data(), ramp.inputAmount1.data(), ramp.inputAmount2.data(),
                                    ramp.inputAmount2.data() };
    for (size_t i = 0; i < 4; ++i)
        inputs[i]->processCrossfadeRun (d.data(), m, lineFrom[i], lineTo[i], from, to, inputAmounts[i] + offset);
    for (long k = 0; k < m; ++k)
    {
        aL[k] = decays[k] * aL[k] + d[k];
        aR[k] = decays[k] * aR[k] + d[k];
    }
    // The modulated all-passes' two heads each keep an interpolator: sample by sample.
    for (long k = 0; k < m; ++k)
    {
        modAP_L.setfeedbackNow (feedbackL[k]);
        aL[k] = modAP_L.process (aL[k], modL[k], lineFrom[4], lineTo[4], from[k], to[k]);
        modAP_R.setfeedbackNow (feedbackR[k]);
        aR[k] = modAP_R.process (aR[k], modR[k], lineFrom[5], lineTo[5], from[k], to[k]);
    }
    tankDelayL1.pushRun (aL.data(), m);
    tankDelayR1.pushRun (aR.data(), m);
    decayAP_L.processCrossfadeRun (bL.data(), m, lineFrom[6], lineTo[6], from, to, ramp.decayAmount1.data() + offset);
    decayAP_R.processCrossfadeRun (bR.data(), m, lineFrom[7], lineTo[7], from, to, ramp.decayAmount1.data() + offset);
    tankDelayL2.pushRun (bL.data(), m);
    tankDelayR2.pushRun (bR.data(), m);
}

std::array<long, rvb::strev_f::numLines> rvb::strev_f::lineLengthsFor (float factor) noexcept
{
    // The same products as setFsFactors: rate x factor, then over the base rate.
    const float scale = getTotalSampleRate() * factor / baseSampleRate;
    return { f_ (inputAPLengths[0], scale), f_ (inputAPLengths[1], scale), f_ (inputAPLengths[2], scale),
             f_ (inputAPLengths[3], scale), f_ (modAPLengthL, scale),      f_ (modAPLengthR, scale),
             f_ (decayAPLengthL, scale),    f_ (decayAPLengthR, scale),    f_ (tankLengthL1, scale),
             f_ (tankLengthL2, scale),      f_ (tankLengthR1, scale),      f_ (tankLengthR2, scale) };
}

void rvb::strev_f::reserveRSFactor (float maxFactor)
{
    // Every line gets room for its length at the largest size: a size change then
    // only moves read heads within memory already there.
    const auto lengths = lineLengthsFor (std::max (maxFactor, getRSFactor()));
    allpass_f* allpasses[] = { &inputAP1, &inputAP2, &inputAP3, &inputAP4 };
    for (size_t i = 0; i < 4; ++i)
        allpasses[i]->reserve (lengths[i], "allpass::setsize");
    modAP_L.reserve (lengths[4]);
    modAP_R.reserve (lengths[5]);
    decayAP_L.reserve (lengths[6], "allpass::setsize");
    decayAP_R.reserve (lengths[7], "allpass::setsize");
    delay_f* tanks[] = { &tankDelayL1, &tankDelayL2, &tankDelayR1, &tankDelayR2 };
    for (size_t i = 0; i < 4; ++i)
        tanks[i]->reserve (lengths[8 + i], "delay::setsize");
}

void rvb::strev_f::glideRSFactor (float factor, bool immediately)
{
    if (factor <= 0.0f)
        return;
    const auto target = lineLengthsFor (factor);
    const ringbuffer_f* roomiest[] = { &tankDelayL1, &tankDelayL2, &tankDelayR1, &tankDelayR2 };
    for (size_t i = 0; i < 4; ++i)
        if (target[8 + i] > roomiest[i]->getroom())
        {
            setRSFactor (factor); // no room reserved for it: a plain re-size
            return;
        }

    if (immediately)
    {
        sizeFade.stop();
        pendingFactor = 0.0f;
        startSizeFade (factor);
        sizeFade.stop();
        fadeSpacingLeft = 0; // nothing moved audibly: the next move may start at once
        glideCoefficients ([&] { setDecay (decayTime); }, true);
        finishGlides();
        return;
    }
    if (sizeFade.active() || fadeSpacingLeft > 0)
    {
        pendingFactor = factor; // taken up when the spacing allows
        return;
    }
    startSizeFade (factor);
}

void rvb::strev_f::startSizeFade (float factor) noexcept
{
    const auto target = lineLengthsFor (factor);
    lineFrom = { inputAP1.getsize(),  inputAP2.getsize(),    inputAP3.getsize(),    inputAP4.getsize(),
                 modAP_L.getnominal(), modAP_R.getnominal(), decayAP_L.getsize(),   decayAP_R.getsize(),
                 tankDelayL1.getsize(), tankDelayL2.getsize(), tankDelayR1.getsize(), tankDelayR2.getsize() };
    // The modulated all-passes (4, 5) keep their own room; nullptr marks them.
    const ringbuffer_f* rooms[] = { &inputAP1, &inputAP2, &inputAP3, &inputAP4, nullptr, nullptr,
                                    &decayAP_L, &decayAP_R, &tankDelayL1, &tankDelayL2, &tankDelayR1, &tankDelayR2 };
    for (size_t i = 0; i < (size_t) numLines; ++i)
        lineTo[i] = std::clamp (target[i], 1L, rooms[i] != nullptr ? std::max (1L, rooms[i]->getroom()) : target[i]);
    const float scale = getTotalSampleRate() * factor / baseSampleRate;
    tapFromL = tapL;
    tapFromR = tapR;
    for (size_t i = 0; i < (size_t) numTaps; ++i)
    {
        tapL[i] = f_ (tapLengthsL[i], scale);
        tapR[i] = f_ (tapLengthsR[i], scale);
    }
    rsFactor = factor;
    if (lineTo == lineFrom && tapL == tapFromL && tapR == tapFromR)
        return; // the same lengths: nothing to move

    tankDelay = (lineTo[8] + lineTo[9] + lineTo[10] + lineTo[11]) / 4;
    const long samples = (long) (sizeFadeSeconds * getTotalSampleRate());
    fadeSpacingLeft = (long) (sizeFadeSpacingSeconds * getTotalSampleRate());
    modAP_L.beginCrossfade();
    modAP_R.beginCrossfade();
    sizeFadePending = true;
    sizeFade.start (samples);
    // The gain per pass follows the lengths, so the tail keeps its decay time.
    glideCoefficients ([&] { setDecay (decayTime); }, false, samples);
}

rvb::strev_f::Coefficients rvb::strev_f::coefficientsAt (float u) const noexcept
{
    const auto& from = coefficientsFrom;
    return { glide_f::mix (from.decay, decay, u), glide_f::mix (from.inputDiffusion1, inputDiffusion1, u),
             glide_f::mix (from.inputDiffusion2, inputDiffusion2, u),
             glide_f::mix (from.decayDiffusion1, decayDiffusion1, u),
             glide_f::mix (from.decayDiffusion2, decayDiffusion2, u) };
}

rvb::strev_f::Coefficients rvb::strev_f::currentCoefficients() const noexcept
{
    if (! coefficientGlide.active())
        return { decay, inputDiffusion1, inputDiffusion2, decayDiffusion1, decayDiffusion2 };
    return coefficientsAt (coefficientGlide.value());
}

template <typename Set>
void rvb::strev_f::glideCoefficients (Set&& set, bool immediately, long samples)
{
    const auto from = currentCoefficients();
    set();
    if (immediately)
    {
        coefficientGlide.stop();
        return;
    }
    coefficientsFrom = from;
    coefficientGlide.start (samples > 0 ? samples : (long) (coefficientGlideSeconds * getTotalSampleRate()));
}

void rvb::strev_f::glideDecay (float seconds, bool immediately)
{
    glideCoefficients ([&] { setDecay (seconds); }, immediately);
}

void rvb::strev_f::glideDiffusion (float amount, bool immediately)
{
    glideCoefficients ([&] { setDiffusion (amount); }, immediately);
}

void rvb::strev_f::finishGlides() noexcept
{
    if (sizeFadePending && ! sizeFade.active())
    {
        allpass_f* allpasses[] = { &inputAP1, &inputAP2, &inputAP3, &inputAP4 };
        for (size_t i = 0; i < 4; ++i)
            allpasses[i]->setlength (lineTo[i]);
        modAP_L.endCrossfade (lineTo[4]);
        modAP_R.endCrossfade (lineTo[5]);
        decayAP_L.setlength (lineTo[6]);
        decayAP_R.setlength (lineTo[7]);
        tankDelayL1.setlength (lineTo[8]);
        tankDelayL2.setlength (lineTo[9]);
        tankDelayR1.setlength (lineTo[10]);
        tankDelayR2.setlength (lineTo[11]);
        tapFromL = tapL;
        tapFromR = tapR;
        sizeFadePending = false;
    }
    if (! coefficientGlide.active())
    {
        applyDiffusionAmounts();
        decayInUse = decay;
    }
}
