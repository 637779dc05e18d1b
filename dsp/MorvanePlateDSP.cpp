/*
 * Renders a stereo reverb in chunks: early reflections from the input, a damped sum of input and
 * reflections into the tanks, then the tanks' sound split into two filtered branches, narrowed or
 * widened, and mixed with the reflections. Callers write the wanted settings into params;
 * process() compares them with applied and passes differences on as ramps and glides, unless
 * nextLanding asks for another way of landing. The smoothers, the damping glides and the filter
 * states carry over from chunk to chunk, so each must advance once per chunk or per sample as
 * written. prepare() has to come first, since it sets the rates and reserves the room.
 */
#include "MorvanePlateDSP.h"

#include "FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The early reflections' size factor for the tank's.
float earlyFactorFor (float tankFactor) noexcept { return 0.12f + 0.88f * (tankFactor - 0.05f) / 0.94f; }
} // namespace

MorvanePlateDSP::MorvanePlateDSP() = default;

// Works from the raw rate to the settings: rates and reserved room first, then ramp lengths, then
// cleared states, and last the settings, which land at once because nothing is ringing any more.
void MorvanePlateDSP::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const float rate = (float) newSampleRate;
    if (rate > 0.0f)
    {
        early.setSampleRate (rate);
        // Room for every size and pre-delay, so that moves never touch memory.
        early.reserveRSFactor (maximumEarlyFactor);
        early.reservePreDelay (maximumPreDelayMs);
        tanks.prepare (rate, maximumTankFactor);
    }

    // A ramp's length counts calls to getNextValue(): at 48 kHz these are 480 steps for the levels
    // and 960 for the modulation.
    const int levelSteps = (int) std::floor (0.01 * newSampleRate);
    const int modulationSteps = (int) std::floor (0.02 * newSampleRate);
    for (auto* smoother : { &earlySendSmoothed, &earlyLvlSmoothed, &lateLvlSmoothed, &widthSmoothed,
                            &outputHighGainSmoothed, &outputLowGainSmoothed })
        smoother->reset (levelSteps);
    modRateSmoothed.reset (modulationSteps);
    modDepthSmoothed.reset (modulationSteps);
    highDampGlide.prepare (newSampleRate);
    lowDampGlide.prepare (newSampleRate);

    for (auto* bank : { &inputDamp, &outputHigh, &outputLow })
        for (auto& filter : *bank)
            filter.reset();

    early.mute();
    early.muteOutputFilters();
    tanks.mute();
    updateFilters();
    applyParams (Landing::atOnce);
    // Everything has just landed, so a landing asked for earlier must not be carried out again by
    // the first process().
    nextLanding.reset();
}

// Jumps every ramp to its target. It has to run after the targets are set, which is why
// applyParams() calls it last.
void MorvanePlateDSP::resetSmoothers() noexcept
{
    for (auto* smoother : { &earlySendSmoothed, &earlyLvlSmoothed, &lateLvlSmoothed, &widthSmoothed,
                            &modRateSmoothed, &modDepthSmoothed, &outputHighGainSmoothed, &outputLowGainSmoothed })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());
}

void MorvanePlateDSP::updateFilters()
{
    aimDampingFilters (true);
    updateBranchGains();
}

void MorvanePlateDSP::aimDampingFilters (bool immediately) noexcept
{
    // The top limit follows the sample rate to keep the cut-off below half of it: at 48 kHz it is
    // 21600 Hz, so a setting of 30000 becomes 21600 and one of 500 becomes 2000.
    const float highCut = juce::jlimit (2000.0f, 0.45f * (float) sampleRate, params.dampingHiFreq);
    const float lowCut = juce::jlimit (20.0f, 2000.0f, params.dampingLoFreq);
    if (immediately)
    {
        highDampGlide.setNow (highCut);
        lowDampGlide.setNow (lowCut);
        designDampingFilters (highCut, lowCut);
        return;
    }
    // A step of the cut-off would jump the filters' output: they glide instead.
    highDampGlide.setTarget (highCut);
    // Only the targets move here. fillMovingDampingDesigns() walks the glides chunk by chunk and
    // redesigns the filters on arrival.
    lowDampGlide.setTarget (lowCut);
}

// Gives the input damping and the low output branch the same low-pass, and the high output branch
// the high-pass, for both channels.
void MorvanePlateDSP::designDampingFilters (float highCut, float lowCut) noexcept
{
    inputDampCutoff = highCut;
    // First-order sections stay stable and smooth under a coefficient change, so
    // their states are kept: resetting them would click.
    const auto lowPass = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (sampleRate, highCut);
    const auto highPass = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (sampleRate, lowCut);
    mv::writeCoefficients (*lowPassDesign, lowPass);
    mv::writeCoefficients (*highPassDesign, highPass);
    for (size_t channel = 0; channel < 2; ++channel)
    {
        inputDamp[channel].setCoefficients (*lowPassDesign);
        outputHigh[channel].setCoefficients (*highPassDesign);
        outputLow[channel].setCoefficients (*lowPassDesign);
    }
    // The next glide interpolates from these, so they must match the coefficients the filters run
    // with now, or its first samples would start from a stale design.
    const auto& low = inputDamp[0].c;
    const auto& high = outputHigh[0].c;
    lowPassAt = { low[0], low[1], low[2] };
    highPassAt = { high[0], high[1], high[2] };
}

// A larger multiplier means a quieter branch: 2 gives -6 dB (about 0.5) on the high branch and -3
// dB (about 0.71) on the low one.
void MorvanePlateDSP::updateBranchGains() noexcept
{
    outputHighGain = mv::decibelsToGain (-3.0f * params.dampingHiMult);
    outputLowGain = mv::decibelsToGain (-1.5f * params.dampingLoMult);
    outputHighGainSmoothed.setTargetValue (outputHighGain);
    outputLowGainSmoothed.setTargetValue (outputLowGain);
}

// Advances both glides by n samples and writes one pair of coefficients per sample into lowPassNow
// and highPassNow. Returns false, leaving the arrays untouched, when neither glide moves; the
// filters then use their own coefficients. Call it once per chunk, as each call moves the glides
// on.
bool MorvanePlateDSP::fillMovingDampingDesigns (int n) noexcept
{
    if (! highDampGlide.isMoving() && ! lowDampGlide.isMoving())
        return false;
    // Designs a few samples apart, straight lines between them.
    const float fs = (float) sampleRate;
    auto lerp = [] (const mv::FirstOrderCoefficients& a, const mv::FirstOrderCoefficients& b, float u) noexcept {
        return mv::FirstOrderCoefficients { a.b0 + u * (b.b0 - a.b0), a.b1 + u * (b.b1 - a.b1), a.a1 + u * (b.a1 - a.a1) };
    };
    for (int i = 0; i < n;)
    {
        // The last stretch is cut short at the end of the chunk, so the arrays are never filled
        // beyond n.
        const int step = std::min (mv::CutoffGlide::designInterval, n - i);
        const auto lowPass = mv::FirstOrderCoefficients::lowPass (highDampGlide.advance (step), fs);
        const auto highPass = mv::FirstOrderCoefficients::highPass (lowDampGlide.advance (step), fs);
        for (int j = 1; j <= step; ++j, ++i)
        {
            // Runs up to exactly 1: a step of 4 gives 0.25, 0.5, 0.75 and 1, so the stretch ends
            // on the new design and the next one carries on from there without repeating a sample.
            const float u = (float) j / (float) step;
            lowPassNow[(size_t) i] = lerp (lowPassAt, lowPass, u);
            highPassNow[(size_t) i] = lerp (highPassAt, highPass, u);
        }
        lowPassAt = lowPass;
        highPassAt = highPass;
    }
    // Arrived: from the next chunk on, the exact design of the setting.
    if (! highDampGlide.isMoving() && ! lowDampGlide.isMoving())
        designDampingFilters (highDampGlide.getTarget(), lowDampGlide.getTarget());
    // True even if the glides arrived just now: this chunk still has to play the interpolated
    // coefficients to its end.
    return true;
}

// Changes no setting itself. The next process() lands whatever params holds by then, so a caller
// may clear first and write the new values afterwards.
void MorvanePlateDSP::clearReverb() noexcept
{
    early.mute();
    tanks.mute();
    nextLanding = Landing::atOnce;
}

// Passes params on in one of three ways. atOnce pushes every setting and jumps the ramps; glide
// pushes what differs from applied and lets it move; freshTank does the same but leaves the tank
// size to startAfresh().
void MorvanePlateDSP::applyParams (Landing landing) noexcept
{
    const bool immediately = landing == Landing::atOnce;
    tanks.forEach ([this] (rvb::strev_f& tank) {
        tank.setDcCut (juce::jlimit (5.0f, 200.0f, params.dcCut));
        tank.setSpinDiff (juce::jlimit (0.0f, 0.5f, params.spinDiff));
        // The limit never falls below the modulation rate and otherwise stops at 10: with a rate
        // of 2, a limit of 1 becomes 2 and one of 15 becomes 10.
        tank.setSpinLim (params.spinLim < params.modRate ? params.modRate : std::min (params.spinLim, 10.0f));
        tank.setWander (juce::jlimit (0.0f, 1.0f, params.wander));
    });

    earlySendSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, params.earlySend));
    earlyLvlSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, params.earlyLvl));
    lateLvlSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, params.lateLvl));
    modRateSmoothed.setTargetValue (juce::jlimit (0.05f, 5.0f, params.modRate));
    modDepthSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, params.modDepth));
    widthSmoothed.setTargetValue (juce::jlimit (0.0f, 1.0f, params.width));

    // Moves stay within the room reserved at preparation: nothing is allocated.
    const float tankFactor = tankFactorFor (juce::jlimit (0.0f, 1.0f, params.roomSize));
    if (immediately || params.roomSize != applied.roomSize)
    {
        // There is one set of early reflections, so they travel to the new size even for a fresh
        // tank, whereas resizing the tanks would bend the tail still ringing. A tank factor of
        // 0.05 gives an early factor of 0.12, 0.52 gives 0.56 and 0.99 gives 1.
        early.travelToRSFactor (earlyFactorFor (tankFactor), immediately);
        if (landing != Landing::freshTank)
            tanks.setSize (tankFactor, immediately);
    }
    if (immediately || params.preDelay != applied.preDelay)
        early.fadeToPreDelay (juce::jlimit (0.0f, maximumPreDelayMs, params.preDelay), immediately);
    if (immediately || params.diffusion != applied.diffusion)
        tanks.setDiffusion (tankDiffusionFor (params.diffusion), immediately);
    if (immediately || params.decay != applied.decay)
        tanks.setDecay (juce::jlimit (0.1f, 12.0f, params.decay), immediately);

    // Either cut-off aims both glides, because the two filters are designed together.
    if (immediately || params.dampingHiFreq != applied.dampingHiFreq || params.dampingLoFreq != applied.dampingLoFreq)
        aimDampingFilters (immediately);
    if (immediately || params.dampingHiMult != applied.dampingHiMult || params.dampingLoMult != applied.dampingLoMult)
        updateBranchGains();

    // Last, so that the cleared tank lands on every setting above at once.
    if (landing == Landing::freshTank)
        tanks.startAfresh (tankFactor);

    // Keeps the values as given, before limiting. A decay of 20 plays as 12 but is remembered as
    // 20, so it does not count as a change in every block.
    applied = params;
    if (immediately)
        resetSmoothers();
}

// Takes blocks of any length, with two channels in and two out. Settings are looked at once per
// call, before the first chunk.
void MorvanePlateDSP::process (float* const* in, float* const* out, int n) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // Taking the request also empties it, so a landing happens once.
    if (const auto landing = std::exchange (nextLanding, std::nullopt))
    {
        // With every other tank still ringing out what was played before, a
        // preset's settings move on the playing tank instead (its size waits for
        // a free tank).
        applyParams (*landing == Landing::freshTank && ! tanks.hasFreeTank() ? Landing::glide : *landing);
    }
    else if (params.differsFrom (applied))
    {
        applyParams (Landing::glide);
    }

    earlyL.fill (0.0f);
    earlyR.fill (0.0f);
    tankL.fill (0.0f);
    tankR.fill (0.0f);

    // The working arrays hold chunkSize samples, so longer blocks are cut up and the last chunk
    // takes the remainder.
    for (int offset = 0; offset < n; offset += chunkSize)
        renderChunk (in, out, offset, std::min (chunkSize, n - offset));
}

// n must not exceed chunkSize, the length of the local arrays.
void MorvanePlateDSP::renderChunk (float* const* in, float* const* out, int offset, int n) noexcept
{
    ++chunksRendered;
    float* inL = in[0] + offset;
    float* inR = in[1] + offset;
    early.processreplace (inL, inR, earlyL.data(), earlyR.data(), n);

    // Drawn once per chunk, like the modulation rate and depth below: the whole chunk shares the
    // value, and the ramp advances by chunks rather than samples.
    const float send = earlySendSmoothed.getNextValue();
    // Has to come before the input damping, and its result serves the output filters as well, so
    // that both follow the same glide.
    const bool dampingMoves = fillMovingDampingDesigns (n);
    std::array<float, chunkSize> tankInL, tankInR;
    // Left and right run their filters side by side, in two lanes.
    {
        mv::FirstOrderPair damp (inputDamp[0], inputDamp[1]);
        const auto sends = rvb::lanes (send, send);
        auto input = [&] (int i) noexcept { return rvb::lanesAt (inL, inR, i) + sends * rvb::lanesAt (earlyL.data(), earlyR.data(), i); };
        if (dampingMoves)
            for (int i = 0; i < n; ++i)
                rvb::storeLanes (damp.processSample (input (i), lowPassNow[(size_t) i]), tankInL.data(), tankInR.data(), i);
        else
            for (int i = 0; i < n; ++i)
                rvb::storeLanes (damp.processSample (input (i)), tankInL.data(), tankInR.data(), i);
    }

    const float rate = modRateSmoothed.getNextValue();
    const float depth = modDepthSmoothed.getNextValue();
    // Falls in a straight line from 25 at a rate of 0.05 to 2 at a rate of 5, so faster modulation
    // gets less noise. At the slowest rate and full depth, noiseShare is 0.025 and the feedback
    // noise about 0.04.
    const float k = juce::jlimit (2.0f, 25.0f, 25.0f - 23.0f * (rate - 0.05f) / 4.95f);
    const float noiseShare = k * depth * 0.001f;
    tanks.forEach ([&] (rvb::strev_f& tank) {
        tank.setSpin (rate);
        tank.setModNoise (noiseShare);
        tank.setFeedbackNoise (1.618f * noiseShare);
    });

    tanks.process (tankInL.data(), tankInR.data(), tankL.data(), tankR.data(), n);

    float* outL = out[0] + offset;
    float* outR = out[1] + offset;
    // The late sound through the output shelves, then the mix of late and early in
    // a loop of its own (at rest, four samples at a time). Each level is a source
    // of per-sample values.
    std::array<float, chunkSize> lateL, lateR;
    auto render = [&] (bool atRest, auto&& highGain, auto&& lowGain, auto&& earlyLevel, auto&& lateLevel,
                       auto&& width) noexcept {
        // The order of the tests matters: with moving levels, highGain() and lowGain() would each
        // use up a ramp step, so atRest must stop the evaluation before they are called. If
        // splitAtRest() declines, the loops below do the work.
        if (! (atRest && ! dampingMoves && splitAtRest (n, highGain(), lowGain(), lateL.data(), lateR.data())))
        {
            mv::FirstOrderPair high (outputHigh[0], outputHigh[1]), low (outputLow[0], outputLow[1]);
            auto split = [&] (auto&& highPassed, auto&& lowPassed) noexcept {
                for (int i = 0; i < n; ++i)
                {
                    const auto tank = rvb::lanesAt (tankL.data(), tankR.data(), i);
                    // Drawn once per sample for both channels, which keeps left and right at the
                    // same gain and the ramps at their proper length.
                    const float highNow = highGain(), lowNow = lowGain();
                    rvb::storeLanes (highPassed (tank, i) * rvb::lanes (highNow, highNow)
                                         + lowPassed (tank, i) * rvb::lanes (lowNow, lowNow),
                                     lateL.data(), lateR.data(), i);
                }
            };
            if (dampingMoves)
                split ([&] (rvb::lanes_f x, int i) noexcept { return high.processSample (x, highPassNow[(size_t) i]); },
                       [&] (rvb::lanes_f x, int i) noexcept { return low.processSample (x, lowPassNow[(size_t) i]); });
            else
                split ([&] (rvb::lanes_f x, int) noexcept { return high.processSample (x); },
                       [&] (rvb::lanes_f x, int) noexcept { return low.processSample (x); });
        }
        for (int i = 0; i < n; ++i)
        {
            const float earlyNow = earlyLevel(), lateNow = lateLevel(), w = width();
            const float l = lateL[(size_t) i], r = lateR[(size_t) i];
            // Width scales each side's distance from the middle: 0 gives mono, 1 leaves the tanks'
            // sound as it is. With l = 0.8, r = 0.2 and w = 0.5, mid is 0.5 and the sides become
            // 0.65 and 0.35. The early reflections keep their own width.
            const float mid = (l + r) * 0.5f;
            const float left = lateNow * (mid + w * (l - mid)) + earlyNow * earlyL[(size_t) i];
            const float right = lateNow * (mid + w * (r - mid)) + earlyNow * earlyR[(size_t) i];
            outL[i] = juce::jlimit (-outputLimit, outputLimit, left);
            outR[i] = juce::jlimit (-outputLimit, outputLimit, right);
        }
    };
    Smoothed* levels[] = { &outputHighGainSmoothed, &outputLowGainSmoothed, &earlyLvlSmoothed, &lateLvlSmoothed, &widthSmoothed };
    // One moving level is enough to send all five through the per-sample path.
    if (std::none_of (std::begin (levels), std::end (levels), [] (Smoothed* l) { return l->isSmoothing(); }))
    {
        auto fixed = [] (Smoothed& level) noexcept { return [value = level.getTargetValue()] { return value; }; };
        render (true, fixed (outputHighGainSmoothed), fixed (outputLowGainSmoothed), fixed (earlyLvlSmoothed),
                fixed (lateLvlSmoothed), fixed (widthSmoothed));
    }
    else
    {
        // Captured by reference, since each call must advance the real smoother; render() calls
        // each source once per sample.
        auto moving = [] (Smoothed& level) noexcept { return [&level] { return level.getNextValue(); }; };
        render (false, moving (outputHighGainSmoothed), moving (outputLowGainSmoothed), moving (earlyLvlSmoothed),
                moving (lateLvlSmoothed), moving (widthSmoothed));
    }
}

// Computes the same late sound as the paired filters in render(), for constant gains and
// coefficients. Returns false, with nothing written, where SSE2 is missing.
bool MorvanePlateDSP::splitAtRest (int n, float highGain, float lowGain, float* lateL, float* lateR) noexcept
{
#if defined(__SSE2__)
    // The high-pass and low-pass pairs run side by side in one four-lane register
    // on the same input, then their weighted outputs are added: the same
    // arithmetic per lane as the two pairs, so the same output to the bit.
    auto& hL = outputHigh[0];
    auto& hR = outputHigh[1];
    auto& lL = outputLow[0];
    auto& lR = outputLow[1];
    auto quad = [] (float a, float b, float c, float d) noexcept { return _mm_setr_ps (a, b, c, d); };
    // Lane order throughout: high left, high right, low left, low right.
    const __m128 b0 = quad (hL.c[0], hR.c[0], lL.c[0], lR.c[0]), b1 = quad (hL.c[1], hR.c[1], lL.c[1], lR.c[1]),
                 a1 = quad (hL.c[2], hR.c[2], lL.c[2], lR.c[2]), gains = quad (highGain, highGain, lowGain, lowGain);
    __m128 state = quad (hL.s, hR.s, lL.s, lR.s);
    for (int i = 0; i < n; ++i)
    {
        const __m128 tank = rvb::lanesAt (tankL.data(), tankR.data(), i);
        // The input left and right are copied into the upper two lanes, so both branches see the
        // same sample.
        const __m128 weighted = mv::firstOrderStep (_mm_movelh_ps (tank, tank), state, b0, b1, a1) * gains;
        // Moves the low branch's two lanes down onto the high branch's, giving left and right sums
        // in the lower lanes, which are the ones stored.
        rvb::storeLanes (weighted + _mm_movehl_ps (weighted, weighted), lateL, lateR, i);
    }
    // The states go back to the four filters so that the next chunk continues from them, whichever
    // path it takes; otherwise the sound would jump at the chunk border.
    rvb::unpack (state, hL.s, hR.s);
    rvb::unpack (_mm_movehl_ps (state, state), lL.s, lR.s);
    return true;
#else
    juce::ignoreUnused (n, highGain, lowGain, lateL, lateR);
    return false;
#endif
}
