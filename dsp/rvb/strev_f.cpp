/*
 * Computes a stereo plate reverb: the mean of both inputs is DC-blocked, low-passed and diffused
 * by four all-passes, then fed into two branches that feed each other. processreplace cuts a block
 * where a coefficient glide ends, and processSamples cuts that into runs short enough for the
 * rings. For each run recurse advances the tank, readTaps sums points inside its lines, and
 * finishRun filters the sums and mixes them with the dry signal. Setters keep the wanted values
 * beside the rate-dependent coefficients, so setFsFactors can run them again after sizing the
 * lines. Changing the size without allocating needs reserveRSFactor before landRSFactor.
 */
#include "strev_f.h"

#include "lane_pair.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// Rejects zero, negatives, subnormals, infinities and NaN, because setDecay divides by the value.
bool isPositiveNormal (float value) noexcept
{
    return std::isnormal (value) && value > 0.0f;
}
} // namespace

rvb::strev_f::strev_f()
{
    // setDecay reads this mean delay, so it is set ahead of the first call; the real value comes
    // once the tank's lines have been sized.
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
    coefficientGlide.stop();
    revbase_f::setFsFactors();

    // The lines sized afresh (their memory allocated), each at its length.
    const long excursion = f_ (modExcursion, getTotalSampleRate() / baseSampleRate);
    const auto lengths = lineLengthsFor (getRSFactor());
    inputAP1.setsize (lengths[0]);
    inputAP2.setsize (lengths[1]);
    inputAP3.setsize (lengths[2]);
    inputAP4.setsize (lengths[3]);
    // The excursion was scaled by the sample rate alone, so a larger size factor lengthens these
    // two lines but leaves their excursion as it is.
    modAP_L.setsize (lengths[4], excursion);
    modAP_R.setsize (lengths[5], excursion);
    decayAP_L.setsize (lengths[6]);
    decayAP_R.setsize (lengths[7]);
    tankDelayL1.setsize (lengths[8]);
    tankDelayL2.setsize (lengths[9]);
    tankDelayR1.setsize (lengths[10]);
    tankDelayR2.setsize (lengths[11]);
    // Has to follow the sizing, because it averages the tank delays' new lengths, and precede
    // setDecay, which turns that average into the gain per pass.
    setTapsAndTankDelay (getRSFactor());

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

// The input and first decay all-passes take their amounts negated, the modulated pair takes its
// amount as it is. processreplace builds its ramps with the same signs; if the two disagreed, the
// feedback would jump where a glide ends.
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
    silence();
    // Every render that starts from silence draws the same noise.
    noise.mute();
}

// An unlimited budget lets a single silenceSome call clear every ring. Unlike mute, this leaves
// the noise generator where it stands.
void rvb::strev_f::silence() noexcept
{
    beginSilence();
    silenceSome (std::numeric_limits<long>::max());
}

// Resets the filters and oscillators at once and rewinds the cursor (silencingLine, silencingAt)
// that silenceSome advances. The plain rings keep their samples until silenceSome reaches them, so
// the tank is silent only after that has returned true.
void rvb::strev_f::beginSilence() noexcept
{
    dcCut.mute();
    for (auto* filter : { &inDampLP, &tankDampLP_L, &tankDampLP_R, &outDampLP_L, &outDampLP_R, &modLP_L, &modLP_R })
        filter->mute();
    lfoL.mute();
    lfoR.mute();
    modAP_L.muteState();
    modAP_R.muteState();
    silencingLine = 0;
    silencingAt = 0;
}

// Clears at most budget samples, resuming where the last call stopped, and returns true once no
// ring is left. With rings of 1000 and 500 samples and a budget of 1200, the first call clears the
// first ring and 200 samples of the second; the next one goes on at sample 200. An empty ring is
// passed over without using up budget.
bool rvb::strev_f::silenceSome (long budget) noexcept
{
    // Every ring the tank reads, in a fixed order (the two modulated all-passes
    // last); where a line's write position stands does not matter once all of it
    // is zero.
    ringbuffer_f* const lines[] = { &dryDelayL, &dryDelayR, &wetDelayL, &wetDelayR, &inputAP1, &inputAP2, &inputAP3,
                                    &inputAP4, &decayAP_L, &decayAP_R, &tankDelayL1, &tankDelayL2, &tankDelayR1,
                                    &tankDelayR2 };
    constexpr size_t plain = std::size (lines), rings = plain + 2;
    const auto ring = [&] (size_t line) noexcept -> std::pair<float*, long> {
        if (line < plain)
            return { lines[line]->storage(), lines[line]->storageSize() };
        auto& modulated = line == plain ? modAP_L : modAP_R;
        return { modulated.storage(), modulated.storageSize() };
    };
    while (silencingLine < rings && budget > 0)
    {
        const auto [samples, length] = ring (silencingLine);
        const long piece = std::min (budget, length - silencingAt);
        if (piece > 0)
            clearSamples (samples + silencingAt, piece);
        // The piece is negative if a ring has become shorter than the cursor since the last call;
        // it then counts as nothing and the cursor moves on to the next ring.
        silencingAt += std::max (0L, piece);
        budget -= std::max (0L, piece);
        if (silencingAt >= length)
        {
            ++silencingLine;
            silencingAt = 0;
        }
    }
    return silencingLine >= rings;
}

// Copies the oscillators and modulation filters whole, settings as well as state. The spin,
// spinDiff and spinLim members stay as they were here, and so does the noise generator.
void rvb::strev_f::followModulationOf (const strev_f& other) noexcept
{
    lfoL = other.lfoL;
    lfoR = other.lfoR;
    modLP_L = other.modLP_L;
    modLP_R = other.modLP_R;
}

void rvb::strev_f::seedNoise (std::uint64_t seed)
{
    noise.seed (seed);
}

void rvb::strev_f::setDecay (float seconds)
{
    decayTime = seconds;
    const float back = decayTime * getTotalSampleRate();
    // The gain that makes the loop fall by 60 dB (a factor of 0.001) in decayTime, for one mean
    // tank delay. With a tankDelay of 3888 samples at 29761 Hz and 1 s this is 10^(-0.392), about
    // 0.41. A time that is zero, negative, infinite or NaN gives 0, so nothing recirculates.
    decay = isPositiveNormal (back) ? std::pow (10.0f, -3.0f * (float) tankDelay / back) : 0.0f;
    decayInUse = decay;
    if (autoDiffusion)
        updateDecayDiffusion();
}

void rvb::strev_f::updateDecayDiffusion() noexcept
{
    // In automatic mode the amount follows the loop gain plus 0.15, held within 0.25 to 0.5: a
    // decay of 0.2 gives 0.35, and one of 0.41 already reaches the 0.5 limit. Otherwise it is the
    // plain diffusion setting.
    decayDiffusion2 = autoDiffusion ? (float) std::min (0.5, std::max (0.25, (double) decay + 0.15)) : diffusion;
    for (auto* ap : { &modAP_L, &modAP_R })
    {
        ap->setfeedback (decayDiffusion2);
        ap->setfeedbackNow (decayDiffusion2);
    }
}

void rvb::strev_f::setAutoDiffusion (bool automatic)
{
    autoDiffusion = automatic;
    updateDecayDiffusion();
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
    diffusion = amount;
    inputDiffusion1 = inputDiffusion2 = decayDiffusion1 = amount;
    // Comes before applyDiffusionAmounts, which hands the new decayDiffusion2 on. In automatic
    // mode that amount still follows the decay and ignores the value given here.
    updateDecayDiffusion();
    applyDiffusionAmounts();
}

void rvb::strev_f::setSpin (float hz)
{
    if (hz > 0.0f)
    {
        spin = limFs2 (hz);
        const float fs = getTotalSampleRate();
        lfoL.setStep (spin / fs);
        // The right oscillator runs faster by spinDiff, so the sides drift against each other: at
        // 1 Hz and 1.1 Hz they come back into step every 10 s.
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
    // The right oscillator's step contains the difference, so it has to be worked out again; with
    // spin at 0 both oscillators stay stopped.
    setSpin (spin);
}

void rvb::strev_f::setSpinLim (float hz)
{
    spinLim = limFs2 (hz);
    modLP_L.setLPF (spinLim, getTotalSampleRate());
    modLP_R.setLPF (spinLim, getTotalSampleRate());
}

// Scales the oscillators and noise that go into the modulation filters. The noise on the modulated
// all-passes' feedback is added separately and does not depend on it.
void rvb::strev_f::setWander (float amount)
{
    wander = std::clamp (amount, 0.0f, 1.0f);
}

// Gives the lengths in the order of lineLengthsFor. The modulated pair has its excursion taken
// off, so that its entries compare with the nominal lengths there.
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

// Each sample's coefficients from the glide's run.
struct rvb::strev_f::RampedCoefficients
{
    const CoefficientRun& run;
    // Where the current run starts in the glide's arrays: processSamples may cut one glide stretch
    // into several runs, each of which counts k from 0 again.
    long offset;

    float decayAt (long k) const noexcept { return run.decay[(size_t) (offset + k)]; }
    float modulatedAmountAt (long k) const noexcept { return run.decayAmount2[(size_t) (offset + k)]; }
    void diffuse (allpass_f& ap, Amounts amounts, float* data, long m) const noexcept
    {
        ap.processRun (data, m, (run.*amounts).data() + offset);
    }
};

// The coefficients the sections hold, the same for every sample.
struct rvb::strev_f::FixedCoefficients
{
    float decay, modulatedAmount;

    float decayAt (long) const noexcept { return decay; }
    float modulatedAmountAt (long) const noexcept { return modulatedAmount; }
    // The choice of amounts is ignored, since each all-pass already holds its feedback from
    // setAllpassFeedbacks.
    void diffuse (allpass_f& ap, Amounts, float* data, long m) const noexcept
    {
        ap.processRun (data, m);
    }
};

void rvb::strev_f::processreplace (float* inL, float* inR, float* outL, float* outR, long n)
{
    long k = 0;
    // Stretches that end where the glide does, so that it lands at its exact
    // sample; the glide runs the way the tank does at rest, with each sample's
    // coefficients.
    while (k < n && coefficientGlide.active())
    {
        auto& run = glideRun;
        // Bounded by the block, the arrays and the glide. With 100 glide samples left in a block
        // of 256, and arrays that hold them, 100 samples run ramped and the other 156 with fixed
        // coefficients.
        const long m = std::min ({ n - k, (long) run.decay.size(), coefficientGlide.samplesLeft() });
        std::array<float, tapRun> positions;
        coefficientGlide.nextRun (positions.data(), m);
        // coefficientsAt each position, a field at a time.
        const auto& from = coefficientsFrom;
        auto fill = [&positions, m] (std::array<float, tapRun>& values, float start, float end, float sign) noexcept {
            for (long j = 0; j < m; ++j)
                values[(size_t) j] = sign * glide_f::mix (start, end, positions[(size_t) j]);
        };
        // The coefficient members already hold the targets while a glide runs, so each array goes
        // from the saved start value to the member.
        fill (run.decay, from.decay, decay, 1.0f);
        fill (run.inputAmount1, from.inputDiffusion1, inputDiffusion1, -1.0f);
        fill (run.inputAmount2, from.inputDiffusion2, inputDiffusion2, -1.0f);
        fill (run.decayAmount1, from.decayDiffusion1, decayDiffusion1, -1.0f);
        fill (run.decayAmount2, from.decayDiffusion2, decayDiffusion2, 1.0f);
        processSamples (inL + k, inR + k, outL + k, outR + k, m, &run);
        // Has an effect only after the stretch that used up the glide; from then on the fixed path
        // below finds the targets in place.
        finishGlide();
        k += m;
    }
    processSamples (inL + k, inR + k, outL + k, outR + k, n - k);

    // A non-finite input stays in the DC blocker's state; an overflow in the loop
    // reaches its damping filters.
    if (! allFinite ({ dcCut.y1, inDampLP.s, tankDampLP_L.s, tankDampLP_R.s, outDampLP_L.s, outDampLP_R.s }))
        mute();
}

void rvb::strev_f::processSamples (const float* inL, const float* inR, float* outL, float* outR, long n,
                                   const CoefficientRun* ramp) noexcept
{
    // The recursion runs stage by stage over a run no longer than the tank delays,
    // and the output taps are read after it, tap by tap, as long as no write of
    // the run reaches a tap first.
    const ringbuffer_f* tapped[] = { &tankDelayL1, &tankDelayL2, &tankDelayR1, &tankDelayR2, &decayAP_L, &decayAP_R };
    long longestRun = tapRun;
    // recurse reads a whole run out of the tank delays before it stores anything, so a run must
    // not outlast the shortest of them.
    for (const auto* line : { &tankDelayL1, &tankDelayL2, &tankDelayR1, &tankDelayR2 })
        longestRun = std::min (longestRun, line->getsize());
    // The limit of tapRun, taken for a tap at the line's full length, the furthest back one can
    // lie. A line of 4095 samples in a ring of 4096 would allow runs of only 2, which is what the
    // slack added by ringbuffer_f::reserve avoids.
    for (const auto* line : tapped)
        longestRun = std::min (longestRun, line->getcapacity() - line->getsize() + 1);
    // A tank delay of length 0 would make the step 0, and the loop below would never advance.
    longestRun = std::max (longestRun, 1L);
    std::array<float, tapRun> tappedL, tappedR;
    for (long start = 0; start < n; start += longestRun)
    {
        const long m = std::min (longestRun, n - start);
        // One modulated amount serves both sides, because the setters give modAP_L and modAP_R the
        // same feedback.
        if (ramp == nullptr)
            recurse (inL + start, inR + start, m, FixedCoefficients { decayInUse, modAP_L.getfeedback() });
        else
            recurse (inL + start, inR + start, m, RampedCoefficients { *ramp, start });
        // Needs the run already stored by recurse: tapRun counts back from the write position
        // after the last sample.
        readTaps (m, tappedL.data(), tappedR.data());
        finishRun (inL + start, inR + start, tappedL.data(), tappedR.data(), outL + start, outR + start, m);
    }
}

void rvb::strev_f::readTaps (long m, float* yL, float* yR) const noexcept
{
    // Each side's seven taps, summed in this order with these signs:
    // y = t0 + t1 - t2 + t3 - t4 - t5 - t6, in one pass over stretches where no
    // tap's ring wraps.
    using Lines = std::array<const ringbuffer_f*, numTaps>;
    // The left output adds three taps and subtracts one from the right branch, then subtracts
    // three from its own; the right output mirrors this.
    const Lines left { &tankDelayR1, &tankDelayR1, &decayAP_R, &tankDelayR2, &tankDelayL1, &decayAP_L, &tankDelayL2 };
    const Lines right { &tankDelayL1, &tankDelayL1, &decayAP_L, &tankDelayL2, &tankDelayR1, &decayAP_R, &tankDelayR2 };
    auto sum = [m] (const Lines& lines, const std::array<long, numTaps>& lengths, float* y) noexcept {
        std::array<ringbuffer_f::TapRun, numTaps> runs;
        std::array<long, numTaps + 1> cuts;
        for (size_t i = 0; i < (size_t) numTaps; ++i)
        {
            runs[i] = lines[i]->tapRun (lengths[i], m);
            // The point in the run where this tap continues at its ring's start, or m if it does
            // not wrap. With m = 64 and a single tap wrapping after 20 samples, the sorted cuts
            // give the stretches 0 to 20 and 20 to 64.
            cuts[i] = std::min (runs[i].beforeWrap, m);
        }
        cuts[numTaps] = m;
        std::sort (cuts.begin(), cuts.end());
        for (long from = 0, c = 0; from < m; from = cuts[(size_t) c++])
        {
            const long to = cuts[(size_t) c];
            // Taps that wrap at the same sample, or not at all, leave equal cuts and so empty
            // stretches.
            if (to <= from)
                continue;
            const float *t0 = runs[0].at (from), *t1 = runs[1].at (from), *t2 = runs[2].at (from),
                        *t3 = runs[3].at (from), *t4 = runs[4].at (from), *t5 = runs[5].at (from),
                        *t6 = runs[6].at (from);
            float* out = y + from;
            for (long k = 0; k < to - from; ++k)
                out[k] = t0[k] + t1[k] - t2[k] + t3[k] - t4[k] - t5[k] - t6[k];
        }
    };
    sum (left, tapL, yL);
    sum (right, tapR, yR);
}

void rvb::strev_f::finishRun (const float* inL, const float* inR, float* yL, float* yR, float* outL, float* outR,
                              long m) noexcept
{
    iir1_pair (outDampLP_L, outDampLP_R).processRun (yL, yR, m);
    // The inputs pass through the dry delays into local arrays before an output sample is written,
    // so a caller may use the same buffers for input and output.
    std::array<float, tapRun> wetLeft, wetRight, dryL, dryRight;
    wetDelayL.processRun (yL, wetLeft.data(), m);
    wetDelayR.processRun (yR, wetRight.data(), m);
    dryDelayL.processRun (inL, dryL.data(), m);
    dryDelayR.processRun (inR, dryRight.data(), m);
    for (long k = 0; k < m; ++k)
    {
        // wet1 weights the side's own wet signal and wet2 the opposite one, so equal values give a
        // mono reverb and wet2 = 0 keeps the sides apart.
        outL[k] = dryR * dryL[k] + (wet1 * wetLeft[k] + wet2 * wetRight[k]);
        outR[k] = dryR * dryRight[k] + (wet1 * wetRight[k] + wet2 * wetLeft[k]);
    }
}

// Does the part of a run that needs no all-pass output: the filtered mono input in d, the
// modulation signals, the noisy feedback amounts, and the damping of what the first tank delays
// gave. It expects noiseSamples, bL and bR to be filled and reworks the last two in place.
template <typename CoefficientsAt>
void rvb::strev_f::recurseIndependent (const float* inL, const float* inR, long m, RecursionRun& run,
                                       const CoefficientsAt& coefficients) noexcept
{
    auto& [d, noiseSamples, modL, modR, feedbackL, feedbackR, aL, aR, bL, bR] = run;
    // One loop, so that the processor overlaps the chains.
    auto blocker = dcCut;     // copies the compiler keeps in registers
    auto inputDamp = inDampLP;
    lfo_pair oscillators (lfoL, lfoR);
    iir1_pair modulation (modLP_L, modLP_R), damping (tankDampLP_L, tankDampLP_R);
    const lanes_f wandering = lanes (wander, wander);
    for (long k = 0; k < m; ++k)
    {
        d[k] = inputDamp.process (blocker.process ((inL[k] + inR[k]) * 0.5f));

        // One noise value goes to the sides with opposite signs, here and in the feedback amounts
        // below, so that a single generator moves them apart.
        const float shared = modNoise * noiseSamples[k];
        storeLanes (modulation.process (wandering * (oscillators.process() + lanes (shared, -shared))), modL.data(),
                    modR.data(), k);
        const float amount = coefficients.modulatedAmountAt (k);
        feedbackL[k] = amount + feedbackNoise * noiseSamples[k];
        feedbackR[k] = amount - feedbackNoise * noiseSamples[k];

        const float decayNow = coefficients.decayAt (k);
        storeLanes (damping.process (lanesAt (bL.data(), bR.data(), k)) * lanes (decayNow, decayNow), bL.data(),
                    bR.data(), k);
    }
    // The filters ran on copies; without storing them back, each run would start from the state
    // before the previous one.
    dcCut = blocker;
    inDampLP = inputDamp;
}

// Advances the tank by m samples. Reading all four tank delays comes first and storing into them
// last: peekRun counts back from the write position, so a push ahead of it would shift the samples
// it gives by m. In between, arrays a hold what enters each branch's first delay, and arrays b
// what enters its second.
template <typename CoefficientsAt>
void rvb::strev_f::recurse (const float* inL, const float* inR, long m, const CoefficientsAt& coefficients) noexcept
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

    // Runs after the noise and the delay outputs have been fetched and before the all-passes,
    // which take d, the modulation and the feedback amounts from it.
    recurseIndependent (inL, inR, m, run, coefficients);
    coefficients.diffuse (inputAP1, &CoefficientRun::inputAmount1, d.data(), m);
    coefficients.diffuse (inputAP2, &CoefficientRun::inputAmount1, d.data(), m);
    coefficients.diffuse (inputAP3, &CoefficientRun::inputAmount2, d.data(), m);
    coefficients.diffuse (inputAP4, &CoefficientRun::inputAmount2, d.data(), m);
    for (long k = 0; k < m; ++k)
    {
        const float decayNow = coefficients.decayAt (k);
        // aL came from the end of the right branch and aR from the end of the left, which closes
        // the loop across the sides. This is one of two places per branch that apply the decay;
        // the other follows the damping filter.
        aL[k] = decayNow * aL[k] + d[k];
        aR[k] = decayNow * aR[k] + d[k];
    }
    allpassm_f::processRunPair (modAP_L, modAP_R, aL.data(), aR.data(), modL.data(), modR.data(), feedbackL.data(),
                                feedbackR.data(), m);
    tankDelayL1.pushRun (aL.data(), m);
    tankDelayR1.pushRun (aR.data(), m);
    coefficients.diffuse (decayAP_L, &CoefficientRun::decayAmount1, bL.data(), m);
    coefficients.diffuse (decayAP_R, &CoefficientRun::decayAmount1, bR.data(), m);
    tankDelayL2.pushRun (bL.data(), m);
    tankDelayR2.pushRun (bR.data(), m);
}

// Scales the base lengths by rate and size together: at 44100 Hz and factor 1 the scale is about
// 1.48, so 4453 becomes about 6598. Callers rely on the order: 0 to 3 input all-passes, 4 and 5
// modulated, 6 and 7 decay all-passes, 8 to 11 tank delays.
std::array<long, rvb::strev_f::numLines> rvb::strev_f::lineLengthsFor (float factor) noexcept
{
    // Rate x factor, then over the base rate: every length of the tank comes from here.
    const float scale = getTotalSampleRate() * factor / baseSampleRate;
    return { f_ (inputAPLengths[0], scale), f_ (inputAPLengths[1], scale), f_ (inputAPLengths[2], scale),
             f_ (inputAPLengths[3], scale), f_ (modAPLengthL, scale),      f_ (modAPLengthR, scale),
             f_ (decayAPLengthL, scale),    f_ (decayAPLengthR, scale),    f_ (tankLengthL1, scale),
             f_ (tankLengthL2, scale),      f_ (tankLengthR1, scale),      f_ (tankLengthR2, scale) };
}

void rvb::strev_f::setTapsAndTankDelay (float factor) noexcept
{
    const float scale = getTotalSampleRate() * factor / baseSampleRate;
    for (size_t i = 0; i < (size_t) numTaps; ++i)
    {
        // Taps take the same scale as the lines, so they keep their relative places inside them at
        // every size.
        tapL[i] = f_ (tapLengthsL[i], scale);
        tapR[i] = f_ (tapLengthsR[i], scale);
    }
    // The mean of the four, because a full round passes four tank delays and is multiplied by the
    // decay four times. It reads the lengths in use, so the lines have to be set first.
    tankDelay = (tankDelayL1.getsize() + tankDelayL2.getsize() + tankDelayR1.getsize() + tankDelayR2.getsize()) / 4;
}

// Takes the larger of the requested and the current factor, so that the room never falls short of
// the present size. Lengths and stored samples are kept.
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

// Moves the tank to a new size within the reserved room, keeping what is in the lines. A factor of
// zero or below is ignored.
void rvb::strev_f::landRSFactor (float factor) noexcept
{
    if (factor <= 0.0f)
        return;
    const auto target = lineLengthsFor (factor);
    // Each line within the room reserved for it (the modulated all-passes clamp
    // their own).
    allpass_f* allpasses[] = { &inputAP1, &inputAP2, &inputAP3, &inputAP4, &decayAP_L, &decayAP_R };
    const size_t allpassLines[] = { 0, 1, 2, 3, 6, 7 };
    delay_f* tanks[] = { &tankDelayL1, &tankDelayL2, &tankDelayR1, &tankDelayR2 };
    auto within = [] (long length, const ringbuffer_f& line) { return std::clamp (length, 1L, std::max (1L, line.getroom())); };
    // Checked before any line has moved, so that the fallback does not start from a half-changed
    // tank. The all-passes are not checked; theirs are held to their room instead.
    for (size_t i = 0; i < 4; ++i)
        if (target[8 + i] > tanks[i]->getroom())
        {
            setRSFactor (factor); // no room reserved for it: a plain re-size
            return;
        }
    for (size_t i = 0; i < 6; ++i)
        allpasses[i]->setlength (within (target[allpassLines[i]], *allpasses[i]));
    modAP_L.setnominal (target[4]);
    modAP_R.setnominal (target[5]);
    for (size_t i = 0; i < 4; ++i)
        tanks[i]->setlength (within (target[8 + i], *tanks[i]));
    // Set directly, since setRSFactor would size the lines again.
    rsFactor = factor;
    setTapsAndTankDelay (factor);
    // The gain per pass follows the lengths, so the tail keeps its decay time.
    coefficientGlide.stop();
    // Uses the tankDelay just worked out for the new lengths. The glide is stopped first, because
    // finishGlide does nothing while one is active.
    setDecay (decayTime);
    finishGlide();
}

// Blends from the saved start to the present targets at glide position u. The amounts are the
// plain ones, without the signs the all-passes take.
rvb::strev_f::Coefficients rvb::strev_f::coefficientsAt (float u) const noexcept
{
    const auto& from = coefficientsFrom;
    return { glide_f::mix (from.decay, decay, u), glide_f::mix (from.inputDiffusion1, inputDiffusion1, u),
             glide_f::mix (from.inputDiffusion2, inputDiffusion2, u),
             glide_f::mix (from.decayDiffusion1, decayDiffusion1, u),
             glide_f::mix (from.decayDiffusion2, decayDiffusion2, u) };
}

// During a glide this is the point reached so far. A decay on its way from 0.4 to 0.8 that gets a
// new target thus starts from where it is, not from 0.8, and makes no jump.
rvb::strev_f::Coefficients rvb::strev_f::currentCoefficients() const noexcept
{
    if (! coefficientGlide.active())
        return { decay, inputDiffusion1, inputDiffusion2, decayDiffusion1, decayDiffusion2 };
    return coefficientsAt (coefficientGlide.value());
}

template <typename Set>
void rvb::strev_f::glideCoefficients (Set&& set, bool immediately)
{
    // Read before set() runs, which overwrites the targets that the present values are worked out
    // from.
    const auto from = currentCoefficients();
    set();
    // The setters have already put the targets into the sections, so dropping the glide is enough.
    // This ends any other glide under way too, as all five coefficients share one.
    if (immediately)
    {
        coefficientGlide.stop();
        return;
    }
    coefficientsFrom = from;
    coefficientGlide.start ((long) (coefficientGlideSeconds * getTotalSampleRate()));
}

// In automatic mode setDecay also changes decayDiffusion2, which then glides along with the decay.
void rvb::strev_f::glideDecay (float seconds, bool immediately)
{
    glideCoefficients ([&] { setDecay (seconds); }, immediately);
}

// A decay glide still under way carries on from its present value, but takes the full glide time
// again.
void rvb::strev_f::glideDiffusion (float amount, bool immediately)
{
    glideCoefficients ([&] { setDiffusion (amount); }, immediately);
}

// Once no glide is active, gives the all-passes their final amounts and the fixed path its decay.
// During a glide it does nothing, so it can be called after every stretch.
void rvb::strev_f::finishGlide() noexcept
{
    if (! coefficientGlide.active())
    {
        applyDiffusionAmounts();
        decayInUse = decay;
    }
}
