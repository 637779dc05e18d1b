/*
 * Turns each channel's input into discrete echoes, mixes in a delayed, all-pass-filtered copy of
 * the opposite side, and adds the filtered result to the delayed dry signal. processreplace() cuts
 * a block where a pre-delay fade ends, processSamples() cuts that into runs of at most 256 samples
 * and sums the reflections, and processRun() does the rest. The delays in seconds are the source:
 * loadReflection() and retarget() scale them into delayL and delayR, while Travel holds where the
 * taps stand on their way there. Loading a table re-sizes the lines, so reserveRSFactor() has to
 * come after it.
 */
#include "earlyref_f.h"

#include "lane_pair.h"

#include <algorithm>
#include <utility>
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
// Delays and gains pair up by index and need not be sorted: here 0.0290 comes before 0.0288.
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

// A waiting pre-delay is a count of samples, so it is dropped with the running fade before the
// factors change. Reloading the table sets the lines back to their plain length and mutes them, so
// room made by reserveRSFactor() is gone afterwards and must be asked for again.
void rvb::earlyref_f::setFsFactors()
{
    preDelayFade.stop();
    preDelayPending = -1;
    revbase_f::setFsFactors();

    setCrossAndDiffusion (0.2f);
    loadPresetReflection (presetNumber);
}

// The delay is cut down to whole samples: 0.2 ms at 48 kHz is 9.6, so 9 samples.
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

// Zero counts are the mark of an empty table: processreplace() then returns without writing its
// outputs, and travelToRSFactor() ignores its call.
void rvb::earlyref_f::releaseTables() noexcept
{
    gainL.reset();
    gainR.reset();
    delayL.reset();
    delayR.reset();
    tapCountL = tapCountR = 0;
}

// Replaces both sides' tables, puts every tap at rest on its new delay, then re-sizes and mutes
// the lines. It allocates, so it does not belong in running audio; travelToRSFactor() changes the
// scale without that.
void rvb::earlyref_f::loadReflection (const float* delaysL, const float* gainsL, const float* delaysR,
                                      const float* gainsR, long countL, long countR)
{
    // Dropped before the new arrays are made, so the counts are already zero if an allocation
    // throws.
    if (tapCountL != 0 && tapCountR != 0)
        releaseTables();

    try
    {
        gainL.reset (new float[(size_t) countL]);
        gainR.reset (new float[(size_t) countR]);
        delayL.reset (new float[(size_t) countL]);
        delayR.reset (new float[(size_t) countR]);
        secondsL.assign (delaysL, delaysL + countL);
        secondsR.assign (delaysR, delaysR + countR);
        travelL.assign (countL);
        travelR.assign (countR);
        // One scratch array serves both sides, which travel one after the other, so it takes the
        // larger count.
        travelNext.assign ((size_t) std::max (countL, countR), 0.0f);
        travelReach.assign ((size_t) std::max (countL, countR), 0);
        agesL.assign ((size_t) countL, 0);
        agesR.assign ((size_t) countR, 0);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "earlyref::loadReflection() bad_alloc\n");
        secondsL.clear();
        secondsR.clear();
        releaseTables();
        throw;
    }

    travelling = false;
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
    // The travel state must match the fresh tables, since retarget() compares against it to decide
    // whether anything has to move.
    travelL.land (delayL.get(), countL);
    travelR.land (delayR.get(), countR);

    lineL.setsize (historyLength (delayL.get(), countL));
    lineR.setsize (historyLength (delayR.get(), countR));
    mute();
}

// Only histories are cleared: a travel or a pre-delay fade under way carries on from where it
// stands.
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

void rvb::earlyref_f::muteOutputFilters() noexcept
{
    for (auto* filter : { &outLP_L, &outLP_R, &outHP_L, &outHP_R })
        filter->mute();
}

void rvb::earlyref_f::processreplace (float* inL, float* inR, float* outL, float* outR, long n)
{
    if (n <= 0 || tapCountL == 0 || tapCountR == 0)
        return;

    // Stretches that end where a fade does, so that a waiting one starts on time;
    // everything runs block-wise, the fades sample by sample inside.
    long k = 0;
    while (k < n && isMoving())
    {
        long m = n - k;
        // With 200 samples left of a fade and n = 512, the first stretch is 200 long. A waiting
        // pre-delay then starts its own fade at sample 200 rather than at the next block.
        if (preDelayFade.active())
            m = std::min (m, preDelayFade.samplesLeft());
        processSamples (inL + k, inR + k, outL + k, outR + k, m);
        startWaitingPreDelay();
        k += m;
    }
    processSamples (inL + k, inR + k, outL + k, outR + k, n - k);

    // Whatever non-finite value came in has reached the filters by now (the cross
    // delays are a few samples long).
    if (! crossAP_L.isFinite() || ! crossAP_R.isFinite() || ! diffAP_L.isFinite() || ! diffAP_R.isFinite()
        || ! allFinite ({ outLP_L.s, outLP_R.s, outHP_L.s, outHP_R.s }))
    {
        // The recursive filters would carry a NaN into every later block. Both calls are needed,
        // because mute() leaves the output filters alone.
        mute();
        muteOutputFilters();
    }
}

// Drops the fraction just as processSamples() does for its targets, so a landed tap compares equal
// to its target: 1032.7 lands on 1032. Both smoothing stages are set, or the tap would drift off
// again.
void rvb::earlyref_f::Travel::land (const float* delays, long count) noexcept
{
    for (long i = 0; i < count; ++i)
        ages[(size_t) i] = eased[(size_t) i] = (float) (long) delays[i];
}

bool rvb::earlyref_f::sumTravelling (delayline_f& line, const float* in, long m, const float* gains, Travel& travel,
                                     const long* targets, long count, float* out) noexcept
{
    // Each run, every tap eases towards its target through two smoothing stages,
    // no faster than the speed limit, and lands on it exactly once both stages are
    // within a thousandth of a sample.
    float* next = travelNext.data();
    long* reach = travelReach.data();
    bool arrived = false;
    for (long start = 0; start < m;)
    {
        // The run must keep the older of the present age and the target, plus one sample for the
        // interpolation's second read. A tap going from 900.4 to 1000 reaches 1001, so a line of
        // 1300 allows runs of 299.
        for (long i = 0; i < count; ++i)
            reach[i] = (long) std::ceil (std::max (travel.ages[(size_t) i], (float) targets[i])) + 1;
        const long piece = std::min (m - start, line.longestRunFor (reach, count));
        // Decay and limit both follow the piece's length, so the speed hardly depends on how the
        // block is cut. At 48 kHz a piece of 256 keeps exp(-256 / 14400), about 0.982, of the
        // distance and moves a tap by at most 5.12 samples.
        const float keep = std::exp (-(float) piece / (sizeTravelSeconds * sampleRate));
        const float limit = maxTravelSpeed * (float) piece;
        arrived = true;
        for (long i = 0; i < count; ++i)
        {
            const float now = travel.ages[(size_t) i], target = (float) targets[i];
            float& eased = travel.eased[(size_t) i];
            eased = target + (eased - target) * keep;
            // The second stage chases the first one's new value, and the limit is applied to the
            // step, not to the position.
            float to = now + std::clamp ((eased + (now - eased) * keep) - now, -limit, limit);
            // An exponential approach would not end by itself. Landing on the whole target also
            // makes the change to the plain whole-age sum seamless.
            if (std::abs (to - target) < 1.0e-3f && std::abs (eased - target) < 1.0e-3f)
                to = eased = target;
            arrived = arrived && to == target;
            next[i] = to;
        }
        // Pushed before summing, because each sample's taps count their ages from its own push.
        line.pushRun (in + start, piece);
        std::fill (out + start, out + start + piece, 0.0f);
        line.sumTravellingTapsOfRun (piece, gains, travel.ages.data(), next, count, out + start);
        std::copy (next, next + count, travel.ages.begin());
        start += piece;
    }
    return arrived;
}

void rvb::earlyref_f::processSamples (const float* inL, const float* inR, float* outL, float* outR, long n) noexcept
{
    // The lines hear only the input, so the reflections of a whole run are summed
    // first, tap by tap.
    std::array<float, reflectionRun> runL, runR;
    for (long start = 0; start < n; start += reflectionRun)
    {
        const long m = std::min (reflectionRun, n - start);
        for (long i = 0; i < tapCountL; ++i)
            agesL[(size_t) i] = (long) delayL[i];
        for (long i = 0; i < tapCountR; ++i)
            agesR[(size_t) i] = (long) delayR[i];
        // The tap sums add to what is there, so the runs have to start from zero.
        runL.fill (0.0f);
        runR.fill (0.0f);
        if (travelling)
        {
            // Both sides travel; the move ends when both have arrived.
            const bool leftArrived = sumTravelling (lineL, inL + start, m, gainL.get(), travelL, agesL.data(), tapCountL,
                                                    runL.data());
            // Called whatever the left side returned, since the call also pushes the right input.
            // Joining the two calls with && would starve the right line while the left is still
            // moving.
            const bool rightArrived = sumTravelling (lineR, inR + start, m, gainR.get(), travelR, agesR.data(),
                                                     tapCountR, runR.data());
            travelling = ! (leftArrived && rightArrived);
        }
        else
        {
            lineL.pushAndSumTaps (inL + start, m, gainL.get(), agesL.data(), tapCountL, runL.data());
            lineR.pushAndSumTaps (inR + start, m, gainR.get(), agesR.data(), tapCountR, runR.data());
        }
        processRun (inL + start, inR + start, outL + start, outR + start, m, runL.data(), runR.data());
    }
}

void rvb::earlyref_f::processRun (const float* inL, const float* inR, float* outL, float* outR, long n,
                                  float* summedL, float* summedR) noexcept
{
    // Each side hears the other's input and reflections through the cross delay.
    const lanes_f wetDirect = lanes (wet1, wet1), wetCrossed = lanes (wet2, wet2);

    // Every delay runs over the whole run first.
    std::array<float, reflectionRun> sL, sR, crossL, crossR;
    // The dry signal is written to the outputs here, while the inputs are read again below for the
    // cross feed. This is why inputs and outputs must not share memory.
    dryDelayL.processRun (inL, outL, n);
    dryDelayR.processRun (inR, outR, n);
    if (preDelayFade.active())
    {
        // A new pre-delay: a cross-fade of the old and the new tap of the same line.
        std::array<float, reflectionRun> shares;
        preDelayFade.nextRun (shares.data(), n);
        wetDelayL.processCrossfadeRun (summedL, sL.data(), preDelayFrom, wetDelayL.getsize(), shares.data(), n);
        wetDelayR.processCrossfadeRun (summedR, sR.data(), preDelayFrom, wetDelayR.getsize(), shares.data(), n);
    }
    else
    {
        wetDelayL.processRun (summedL, sL.data(), n);
        wetDelayR.processRun (summedR, sR.data(), n);
    }
    float* crossInL = summedL; // no longer needed: reused
    float* crossInR = summedR;
    for (long k = 0; k < n; ++k)
    {
        outL[k] = dryR * outL[k];
        outR[k] = dryR * outR[k];
        // Overwriting the summed arrays is possible because the pre-delayed reflections now live
        // in sL and sR.
        crossInL[k] = inR[k] + sR[k];
        crossInR[k] = inL[k] + sL[k];
    }
    crossDelayL.processRun (crossInL, crossL.data(), n);
    crossDelayR.processRun (crossInR, crossR.data(), n);
#if defined(__SSE2__)
    // The cross and diffusion all-passes in one register, then the two output
    // filters in another.
    std::array<float, reflectionRun> diffusedL, diffusedR;
    biquad_series (crossAP_L, crossAP_R, diffAP_L, diffAP_R)
        .run (
            n, [&] (long k) noexcept { return lanesAt (crossL.data(), crossR.data(), k); },
            [&] (long k, lanes_f crossed) noexcept { return wetDirect * lanesAt (sL.data(), sR.data(), k) + wetCrossed * crossed; },
            [&] (long k, lanes_f diffused) noexcept { storeLanes (diffused, diffusedL.data(), diffusedR.data(), k); });
    iir1_series (outHP_L, outHP_R, outLP_L, outLP_R)
        .run (
            n, [&] (long k) noexcept { return lanesAt (diffusedL.data(), diffusedR.data(), k); },
            [] (long, lanes_f highPassed) noexcept { return highPassed; },
            [&] (long k, lanes_f y) noexcept { storeLanes (lanesAt (outL, outR, k) + y, outL, outR, k); });
#else
    // Left and right pass their filters side by side, in two lanes.
    biquad_pair cross (crossAP_L, crossAP_R), diffusion (diffAP_L, diffAP_R);
    iir1_pair high (outHP_L, outHP_R), low (outLP_L, outLP_R);
    for (long k = 0; k < n; ++k)
    {
        const lanes_f v = wetDirect * lanesAt (sL.data(), sR.data(), k) + wetCrossed * cross.process (lanesAt (crossL.data(), crossR.data(), k));
        storeLanes (lanesAt (outL, outR, k) + low.process (high.process (diffusion.process (v))), outL, outR, k);
    }
#endif
}

void rvb::earlyref_f::reserveRSFactor (float maxFactor)
{
    const float scale = getSampleRate() * std::max (maxFactor, getRSFactor());
    float longest = 0.0f;
    for (const auto* seconds : { &secondsL, &secondsR })
        for (float delay : *seconds)
            longest = std::max (longest, delay * scale);
    // Beyond the longest reflection, room for a whole run of pushes.
    lineL.reserve ((long) longest + 12 + reflectionRun);
    lineR.reserve ((long) longest + 12 + reflectionRun);
}

void rvb::earlyref_f::reservePreDelay (float maxMilliseconds)
{
    const long samples = (long) std::trunc ((double) (maxMilliseconds * sampleRate) / 1000.0);
    // Asking for no more than the present room changes nothing. With no room at all, a request of
    // 0 ms leaves fadeToPreDelay() on its re-sizing path.
    if (wetDelayL.getroom() >= samples)
        return;
    // An empty line passes its input; a reserved one of length 0 does the same
    // while it keeps the history a later pre-delay reads.
    const long length = wetDelayL.getsize();
    wetDelayL.reserve (samples, "delay::setsize");
    wetDelayR.reserve (samples, "delay::setsize");
    wetDelayL.setlength (length);
    wetDelayR.setlength (length);
}

void rvb::earlyref_f::travelToRSFactor (float factor, bool immediately)
{
    if (factor <= 0.0f || tapCountL == 0 || tapCountR == 0 || lineL.getsize() == 0)
        return;
    // Has to come first: it writes the delays that land() reads, and it may set the travelling
    // flag that is cleared below.
    retarget (factor);
    if (immediately)
    {
        travelL.land (delayL.get(), tapCountL);
        travelR.land (delayR.get(), tapCountR);
        travelling = false;
    }
}

void rvb::earlyref_f::retarget (float factor) noexcept
{
    rsFactor = factor;
    const float scale = getTotalFactorFs();
    bool moved = false;
    auto aim = [&] (float* delays, const std::vector<float>& seconds, const Travel& travel, long count,
                    long lineSize) {
        // The cap leaves space for the interpolation and a run of two: in a line of 3931 a tap
        // stops at 3928 and reaches 3929. Without reserved room, a larger factor therefore gathers
        // the longest reflections at the cap.
        const float longest = (float) (lineSize - 3);
        for (long i = 0; i < count; ++i)
        {
            delays[i] = std::min (seconds[(size_t) i] * scale, longest);
            // Compared in whole samples, so going from 1032.2 to 1032.9 starts no travel.
            moved = moved || (float) (long) delays[i] != travel.ages[(size_t) i];
        }
    };
    aim (delayL.get(), secondsL, travelL, tapCountL, lineL.getsize());
    aim (delayR.get(), secondsR, travelR, tapCountR, lineR.getsize());
    travelling = travelling || moved;
}

void rvb::earlyref_f::fadeToPreDelay (float milliseconds, bool immediately)
{
    if (wetDelayL.getroom() == 0)
    {
        setPreDelay (milliseconds); // not reserved: a plain re-size
        return;
    }
    const long samples = std::clamp ((long) std::trunc ((double) (milliseconds * sampleRate) / 1000.0), 0L,
                                     wetDelayL.getroom());
    // Keeps the milliseconds as asked, while the sample count beside it is clamped to the reserved
    // room.
    preDelay = milliseconds;
    initialDelay = samples;
    if (immediately)
    {
        preDelayFade.stop();
        preDelayPending = -1;
        wetDelayL.setlength (samples);
        wetDelayR.setlength (samples);
    }
    else if (preDelayFade.active())
        preDelayPending = samples; // taken up when the running fade ends
    else if (samples != wetDelayL.getsize())
        startPreDelayFade (samples);
}

void rvb::earlyref_f::startPreDelayFade (long samples) noexcept
{
    // Read before the length changes, as getsize() gives the new pre-delay from then on.
    preDelayFrom = wetDelayL.getsize();
    wetDelayL.setlength (samples);
    wetDelayR.setlength (samples);
    preDelayFade.start ((long) (preDelayFadeSeconds * sampleRate));
}

void rvb::earlyref_f::startWaitingPreDelay() noexcept
{
    // Zero is a valid pre-delay, so -1 stands for none waiting. A request that matches the length
    // just reached is dropped without a fade.
    if (preDelayPending >= 0 && ! preDelayFade.active())
    {
        const long pending = preDelayPending;
        preDelayPending = -1;
        if (pending != wetDelayL.getsize())
            startPreDelayFade (pending);
    }
}
