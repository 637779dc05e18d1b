/*
 * Checks the parts the reverb is built from, one at a time: filters, oscillator, two-lane runners,
 * the base class's gains and lengths, and the glide. Coefficients are held against expected
 * values, and behaviour is followed sample by sample. The lane test runs copies of the same
 * objects singly and in pairs. The last test drives two whole blocks through their common base
 * class with non-finite or huge input.
 */
#include "rvb/biquad_f.h"
#include "rvb/dccut_f.h"
#include "rvb/earlyref_f.h"
#include "rvb/glide_f.h"
#include "rvb/iir1_f.h"
#include "rvb/lane_pair.h"
#include "rvb/lfo_f.h"
#include "rvb/revbase_f.h"
#include "rvb/strev_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// The base class alone, with a pass-through body.
class BareReverb : public rvb::revbase_f
{
public:
    void processreplace (float*, float*, float*, float*, long) override {}
};
} // namespace

TEST (RvbIir1, QuarterRateDesignsAreTwoPointAverageAndDifference)
{
    rvb::iir1_f lowPass, highPass;
    // A quarter of the rate puts the pole at zero, leaving (x + previous x) / 2 for the low-pass
    // and (x - previous x) / 2 for the high-pass.
    lowPass.setLPF (12000.0f, 48000.0f);
    highPass.setHPF (12000.0f, 48000.0f);
    EXPECT_NEAR (lowPass.a, 0.0f, 1.0e-7f);
    EXPECT_FLOAT_EQ (lowPass.b1, 0.5f);
    EXPECT_FLOAT_EQ (lowPass.b2, 0.5f);
    EXPECT_NEAR (highPass.a, 0.0f, 1.0e-7f);
    EXPECT_FLOAT_EQ (highPass.b1, 0.5f);
    EXPECT_FLOAT_EQ (highPass.b2, -0.5f);

    // DC passes the low-pass and is blocked by the high-pass.
    lowPass.setLPF (1000.0f, 48000.0f);
    highPass.setHPF (1000.0f, 48000.0f);
    float l = 0.0f, h = 0.0f;
    for (int i = 0; i < 20000; ++i)
    {
        l = lowPass.process (1.0f);
        h = highPass.process (1.0f);
    }
    EXPECT_NEAR (l, 1.0f, 1.0e-5f);
    EXPECT_NEAR (h, 0.0f, 1.0e-5f);
}

TEST (RvbIir1, StateNeverHoldsSubnormalsUnderFlushToZero)
{
    rvb::ScopedFlushToZero flushToZero;
    rvb::iir1_f filter;
    filter.setLPF (50.0f, 48000.0f);
    filter.process (1.0f);
    // At 50 Hz the state shrinks by about 0.65 % a sample and nears the subnormal range after some
    // 12,500 samples, far inside this run.
    for (int i = 0; i < 200000; ++i)
    {
        const float y = filter.process (0.0f);
        ASSERT_TRUE (y == 0.0f || std::isnormal (y));
        ASSERT_TRUE (filter.s == 0.0f || std::isnormal (filter.s));
    }
}

TEST (RvbBiquad, AllpassDesignsMatchTheCookbookAt48k)
{
    struct Case { float frequency, a1, a2; };
    const Case cases[] = { { 750.0f, -1.6807047f, 0.68883693f }, { 150.0f, -1.9286091f, 0.92898095f } };
    for (const auto& c : cases)
    {
        rvb::biquad_f ap;
        // The 4 acts as a bandwidth in octaves: at 750 Hz the cookbook's alpha is about 0.1843, so
        // a2 = (1 - alpha) / (1 + alpha) is about 0.6888.
        ap.setAllpass (c.frequency, 4.0f, 48000.0f);
        EXPECT_NEAR (ap.a1, c.a1, 2.0e-7f) << c.frequency;
        EXPECT_NEAR (ap.a2, c.a2, 2.0e-7f) << c.frequency;
        // An all-pass has its denominator's coefficients in reverse order as numerator; with a0
        // scaled to 1 that gives b0 = a2, b1 = a1 and b2 = 1.
        EXPECT_EQ (ap.b0, ap.a2);
        EXPECT_EQ (ap.b1, ap.a1);
        EXPECT_NEAR (ap.b2, 1.0f, 1.0e-6f);
    }
}

TEST (RvbDcCut, CoefficientAt10HzAnd48k)
{
    rvb::dccut_f dc;
    dc.setCutOnFreq (10.0f, 48000.0f);
    EXPECT_NEAR (dc.coef, 0.9977353f, 1.0e-7f);
}

TEST (RvbLfo, ProducesASineFromZeroPhase)
{
    rvb::lfo_f lfo;
    // The step is in cycles per sample, so a period is 64 calls, and the first call returns the
    // value at phase zero. The run covers about 781 periods, enough for a drift to build up.
    lfo.setStep (1.0f / 64.0f);
    for (int k = 0; k < 50000; ++k)
    {
        const float expected = std::sin (2.0 * M_PI * k / 64.0);
        ASSERT_NEAR (lfo.process(), expected, 2.0e-3f) << k;
    }
    lfo.stop();
    const float frozen = lfo.process();
    EXPECT_EQ (lfo.process(), frozen);
}

// Left and right in two lanes give, to the bit, what each gives alone.
TEST (RvbLanes, PairsMatchTwoSingleRuns)
{
    // Compares bits because == would take -0 and +0 as equal; the sizes come first, as memcmp
    // reads a.size() floats from both.
    auto sameBits = [] (const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    };
    constexpr long n = 25000; // beyond two renormalisations of an oscillator
    std::vector<float> inL (n), inR (n);
    for (long k = 0; k < n; ++k)
    {
        // Each seventh left sample is scaled down into the subnormal range, so the lanes must
        // treat such values as the single filter does.
        inL[(size_t) k] = std::sin (0.01f * (float) k) * (k % 7 == 0 ? 1e-39f : 0.7f);
        inR[(size_t) k] = std::cos (0.013f * (float) k);
    }

    {
        rvb::iir1_f l, r, singleL, singleR;
        l.setLPF (3000.0f, 48000.0f);
        r.setHPF (200.0f, 48000.0f);
        singleL = l;
        singleR = r;
        auto pairL = inL, pairR = inR, aloneL = inL, aloneR = inR;
        rvb::iir1_pair (l, r).processRun (pairL.data(), pairR.data(), n);
        for (auto& x : aloneL)
            x = singleL.process (x);
        for (auto& x : aloneR)
            x = singleR.process (x);
        EXPECT_TRUE (sameBits (pairL, aloneL) && sameBits (pairR, aloneR)) << "iir1_pair";
        EXPECT_EQ (l.s, singleL.s);
        EXPECT_EQ (r.s, singleR.s);
    }

    // Oscillators in step, and out of step (which run one after the other).
    for (long skew : { 0L, 3L })
    {
        rvb::lfo_f l, r;
        l.setStep (0.9f / 48000.0f);
        r.setStep (1.0f / 48000.0f);
        for (long k = 0; k < skew; ++k)
            r.process();
        auto singleL = l, singleR = r;
        std::vector<float> pairL (n), pairR (n), aloneL (n), aloneR (n);
        // In pieces, so that the state handed back is used again.
        for (long start = 0; start < n; start += 999)
        {
            // Each piece builds a new pair from l and r, so the previous pair must have returned
            // its state to them when its scope ended.
            rvb::lfo_pair pair (l, r);
            for (long k = start; k < std::min (n, start + 999); ++k)
                rvb::storeLanes (pair.process(), pairL.data(), pairR.data(), k);
        }
        for (long k = 0; k < n; ++k)
        {
            aloneL[(size_t) k] = singleL.process();
            aloneR[(size_t) k] = singleR.process();
        }
        EXPECT_TRUE (sameBits (pairL, aloneL) && sameBits (pairR, aloneR)) << "lfo_pair, skew " << skew;
    }
}

TEST (RvbBase, GainsWidthAndLengthHelpers)
{
    BareReverb base;
    base.setwetr (0.5f);
    EXPECT_FLOAT_EQ (base.getwet1(), 0.5f);
    EXPECT_FLOAT_EQ (base.getwet2(), 0.0f);
    // Width shares the wet gain between the two: 0.5 and 0 before this call, 0.25 each at width 0,
    // with the same sum.
    base.setwidth (0.0f);
    EXPECT_FLOAT_EQ (base.getwet1(), 0.25f);
    EXPECT_FLOAT_EQ (base.getwet2(), 0.25f);
    base.setwet (-6.0f);
    EXPECT_NEAR (base.getwetr(), 0.5011872f, 1.0e-6f);

    EXPECT_EQ (base.limFs2 (30000.0f), 24000.0f);
    EXPECT_EQ (base.limFs2 (-5.0f), 0.0f);
    EXPECT_EQ (base.f_ (142L, 0.5f), 71);
    EXPECT_EQ (base.f_ (1L, 0.1f), 1);
    // In prime mode 100 moves up to the prime 101; with the mode off it stays 100.
    EXPECT_EQ (base.p_ (100L, 1.0f), 101);
    base.setPrimeMode (false);
    EXPECT_EQ (base.p_ (100L, 1.0f), 100);
}

TEST (RvbBase, BadRatesAndFactorsAreIgnored)
{
    BareReverb base;
    base.setSampleRate (44100.0f);
    base.setRSFactor (0.7f);
    // NaN fails every ordered comparison, so a plain test for x <= 0 would let it through.
    for (float bad : { 0.0f, -1.0f, NAN })
    {
        base.setSampleRate (bad);
        base.setRSFactor (bad);
    }
    EXPECT_EQ (base.getSampleRate(), 44100.0f);
    EXPECT_EQ (base.getRSFactor(), 0.7f);
    EXPECT_FLOAT_EQ (base.getTotalFactorFs(), 44100.0f * 0.7f);
}

TEST (RvbBase, PreDelaySizesAndEmptiesTheWetLines)
{
    BareReverb base;
    base.setSampleRate (48000.0f);
    base.setPreDelay (10.0f);
    EXPECT_EQ (base.getInitialDelay(), 480);
    EXPECT_EQ (base.getWetDelayL().getsize(), 480);
    base.setPreDelay (0.0f);
    EXPECT_EQ (base.getPreDelay(), 0.0f);
    EXPECT_EQ (base.getWetDelayL().getsize(), 0);

    // The pre-delay keeps its milliseconds across a rate change.
    base.setPreDelay (10.0f);
    // 10 ms is 480 samples at 48 kHz and 960 at 96 kHz, so a new rate has to re-size the lines.
    base.setSampleRate (96000.0f);
    EXPECT_EQ (base.getWetDelayL().getsize(), 960);
}

TEST (RvbGlide, RisesSmoothlyAndEndsExactly)
{
    rvb::glide_f glide;
    glide.start (1000);
    float last = 0.0f;
    for (int i = 0; i < 1000; ++i)
    {
        const float now = glide.next();
        EXPECT_GE (now, last);
        if (i == 0 || i == 999)
        {
            // A straight ramp would move 0.001 a step, a hundred times this limit, and so fail at
            // both ends.
            EXPECT_LT (now - last, 1.0e-5f); // leaves and arrives at rest
        }
        last = now;
    }
    EXPECT_EQ (glide.value(), 1.0f);
    EXPECT_FALSE (glide.active());
    EXPECT_EQ (glide.next(), 1.0f);
}

// A NaN or an infinity in the input may reach the output, but each block clears
// itself within a few blocks and then plays as a fresh one.
TEST (RvbBlocks, ANonFiniteInputIsClearedAndTheBlockPlaysOn)
{
    rvb::ScopedFlushToZero flushToZero;
    // -3.0e38 is itself finite but close to the largest float, about 3.4e38, so adding two such
    // values overflows to infinity.
    for (float poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.0e38f })
    {
        std::unique_ptr<rvb::revbase_f> blocks[] = { std::make_unique<rvb::strev_f>(),
                                                     std::make_unique<rvb::earlyref_f>() };
        for (auto& block : blocks)
        {
            SCOPED_TRACE (poison);
            block->setSampleRate (48000.0f);
            block->mute();
            constexpr long n = 256;
            std::vector<float> inL (n, 0.1f), inR (n, -0.1f), outL (n), outR (n);
            block->processreplace (inL.data(), inR.data(), outL.data(), outR.data(), n);
            inL[100] = poison;
            inR[200] = poison;
            block->processreplace (inL.data(), inR.data(), outL.data(), outR.data(), n);
            inL[100] = 0.1f;
            inR[200] = -0.1f;
            auto finite = [&] {
                for (long i = 0; i < n; ++i)
                    if (! std::isfinite (outL[(size_t) i]) || ! std::isfinite (outR[(size_t) i]))
                        return false;
                return true;
            };
            int untilFinite = 0;
            // The counter moves only after a non-finite render, so it stays 0 if the first one is
            // finite; 40 bad renders, 10240 samples, end the loop and fail the check.
            do
                block->processreplace (inL.data(), inR.data(), outL.data(), outR.data(), n);
            while (! finite() && ++untilFinite < 40);
            EXPECT_LT (untilFinite, 40);
            // One finite render is not enough, as a bad value still inside a delay line could come
            // out later; the next 2560 samples must stay finite too.
            for (int later = 0; later < 10; ++later)
            {
                block->processreplace (inL.data(), inR.data(), outL.data(), outR.data(), n);
                ASSERT_TRUE (finite());
            }
            float energy = 0.0f;
            for (long i = 0; i < n; ++i)
                energy += outL[(size_t) i] * outL[(size_t) i];
            // A block that went silent for good would also pass the finite checks; energy above
            // zero rules that out.
            EXPECT_GT (energy, 0.0f);
        }
    }
}
