#include "rvb/strev_f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
struct StereoSignal
{
    std::vector<float> left, right;
};

// Renders n samples of the tank for the given input (zeros after it), in blocks of 256.
StereoSignal render (rvb::strev_f& tank, long n, const std::vector<float>& input = { 1.0f })
{
    StereoSignal out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    std::vector<float> in ((size_t) n, 0.0f);
    std::copy (input.begin(), input.end(), in.begin());
    for (long o = 0; o < n; o += 256)
    {
        const long chunk = std::min (256L, n - o);
        tank.processreplace (in.data() + o, in.data() + o, out.left.data() + o, out.right.data() + o, chunk);
    }
    return out;
}

// Time (s) at which the backward-integrated energy has fallen by `dB`, from the
// Schroeder decay curve of the sum of both channels.
double energyDecayTime (const StereoSignal& s, double sampleRate, double dB)
{
    std::vector<double> remaining (s.left.size() + 1, 0.0);
    for (size_t i = s.left.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + (double) s.left[i] * s.left[i] + (double) s.right[i] * s.right[i];
    const double threshold = remaining[0] * std::pow (10.0, -dB / 10.0);
    for (size_t i = 0; i < remaining.size(); ++i)
        if (remaining[i] < threshold)
            return (double) i / sampleRate;
    return (double) remaining.size() / sampleRate;
}

// RT60 extrapolated from the -5 to -35 dB span of the decay curve (T30).
double rt60 (const StereoSignal& s, double sampleRate)
{
    return 2.0 * (energyDecayTime (s, sampleRate, 35.0) - energyDecayTime (s, sampleRate, 5.0));
}

rvb::strev_f& prepared (rvb::strev_f& tank, float sampleRate = 48000.0f)
{
    tank.setSampleRate (sampleRate);
    tank.setdryr (0.0f); // tank output only
    tank.mute();
    return tank;
}
} // namespace

TEST (RvbTank, LengthsAndTapsAt48k)
{
    rvb::strev_f tank;
    tank.setSampleRate (48000.0f);
    const std::array<long, 12> expectedLengths { 229, 172, 611, 446, 1083, 1464, 2903, 4283, 7182, 5999, 6801, 5101 };
    EXPECT_EQ (tank.getLineLengths(), expectedLengths);
    EXPECT_EQ (tank.getExcursion(), 51);
    EXPECT_EQ (tank.getTankDelay(), 6270);
    EXPECT_EQ (tank.getTapsL(), (std::array<long, 7> { 429, 4796, 3085, 3219, 3209, 301, 1719 }));
    EXPECT_EQ (tank.getTapsR(), (std::array<long, 7> { 569, 5849, 1980, 4311, 3404, 540, 195 }));
}

TEST (RvbTank, DecayGainAndAutomaticDiffusion)
{
    rvb::strev_f tank;
    EXPECT_EQ (tank.getDecay(), 1.0f); // constructed before any length exists
    EXPECT_EQ (tank.getDecayDiffusion2(), 0.5f);
    tank.setSampleRate (48000.0f);
    tank.setDecay (1.0f);
    EXPECT_NEAR (tank.getDecay(), 0.4056253f, 1.0e-6f);
    EXPECT_EQ (tank.getDecayDiffusion2(), 0.5f);
    tank.setDecay (0.56f);
    EXPECT_NEAR (tank.getDecayDiffusion2(), tank.getDecay() + 0.15f, 1.0e-6f);
    EXPECT_GT (tank.getDecayDiffusion2(), 0.25f);
    EXPECT_LT (tank.getDecayDiffusion2(), 0.5f);
    tank.setDecay (0.0f);
    EXPECT_EQ (tank.getDecay(), 0.0f);
    EXPECT_EQ (tank.getDecayDiffusion2(), 0.25f);
}

TEST (RvbTank, MeasuredDecayTimeFollowsTheDecaySetting)
{
    // The gain is computed for one step per mean tank delay but applied twice per
    // branch, so the 60 dB decay measures about 1.7 x decayTime.
    for (float decaySeconds : { 1.0f, 2.0f, 4.0f })
    {
        rvb::strev_f tank;
        prepared (tank).setDecay (decaySeconds);
        const auto response = render (tank, (long) (48000 * (decaySeconds * 3.0f + 1.0f)));
        const double measured = rt60 (response, 48000.0);
        EXPECT_GT (measured, 1.4 * decaySeconds) << decaySeconds;
        EXPECT_LT (measured, 2.0 * decaySeconds) << decaySeconds;
    }
}

TEST (RvbTank, TailIsFiniteAndFreeOfSubnormals)
{
    rvb::strev_f tank;
    prepared (tank).setDecay (0.3f);
    const auto response = render (tank, 48000 * 20);
    for (size_t i = 0; i < response.left.size(); ++i)
    {
        ASSERT_TRUE (response.left[i] == 0.0f || std::isnormal (response.left[i])) << i;
        ASSERT_TRUE (response.right[i] == 0.0f || std::isnormal (response.right[i])) << i;
    }
    EXPECT_EQ (response.left.back(), 0.0f);
}

TEST (RvbTank, DcDoesNotAccumulate)
{
    rvb::strev_f tank;
    prepared (tank).setDecay (4.0f);
    const auto response = render (tank, 48000 * 4, std::vector<float> (48000 * 4, 1.0f));
    double lastSecondMean = 0.0;
    for (size_t i = response.left.size() - 48000; i < response.left.size(); ++i)
    {
        ASSERT_LT (std::abs (response.left[i]), 4.0f);
        lastSecondMean += response.left[i] + response.right[i];
    }
    EXPECT_LT (std::abs (lastSecondMean / 96000.0), 0.01);
}

TEST (RvbTank, SizeChangeKeepsTheTailRinging)
{
    rvb::strev_f tank;
    prepared (tank).setDecay (2.0f);
    render (tank, 24000);
    tank.setRSFactor (0.5f);
    const auto after = render (tank, 4800, { 0.0f });
    double energy = 0.0;
    for (float y : after.left)
        energy += (double) y * y;
    EXPECT_GT (energy, 1.0e-4);
}

TEST (RvbTank, MuteSilencesAndRendersRepeat)
{
    rvb::strev_f tank;
    prepared (tank).setDecay (1.0f);
    const auto first = render (tank, 40000);
    tank.mute();
    const auto silent = render (tank, 2000, { 0.0f });
    for (float y : silent.left)
        ASSERT_EQ (y, 0.0f);
    tank.mute();
    const auto second = render (tank, 40000);
    EXPECT_EQ (first.left, second.left); // same noise after every mute: renders reproduce
}

// Silencing a piece at a time, over calls of any budget, leaves the tank as
// silence() does at once: it then plays the same samples.
TEST (RvbTank, SilencingInPiecesEqualsSilencingAtOnce)
{
    for (long budget : { 1000L, 8192L, 100000L })
    {
        rvb::strev_f atOnce, inPieces;
        for (auto* tank : { &atOnce, &inPieces })
        {
            prepared (*tank).setDecay (2.0f);
            render (*tank, 30000);
        }
        atOnce.silence();
        inPieces.beginSilence();
        int calls = 1;
        while (! inPieces.silenceSome (budget))
            ++calls;
        EXPECT_GE (calls, budget < 8192 ? 10 : 1);
        const auto expected = render (atOnce, 20000);
        const auto actual = render (inPieces, 20000);
        EXPECT_EQ (expected.left, actual.left);
        EXPECT_EQ (expected.right, actual.right);
    }
}

TEST (RvbTank, OscillatorsAndWander)
{
    rvb::strev_f tank;
    tank.setSampleRate (48000.0f);
    tank.setSpin (0.0f);
    EXPECT_EQ (tank.getLfoL().stepSin, 0.0f);
    EXPECT_EQ (tank.getLfoL().stepCos, 1.0f);
    tank.setSpinDiff (0.0f);
    tank.setSpin (2.0f);
    EXPECT_EQ (tank.getLfoL().step, tank.getLfoR().step);
    tank.setWander (3.0f);
    EXPECT_EQ (tank.getWander(), 1.0f);
    tank.setWander (-1.0f);
    EXPECT_EQ (tank.getWander(), 0.0f);
    tank.setDcCut (100000.0f);
    EXPECT_NEAR (tank.getDcCutFilter().coef, -1.0f, 1.0e-3f); // limited to Fs/2
}

TEST (RvbTank, TwoInstancesNeverShareNoise)
{
    rvb::strev_f a, b;
    prepared (a).setDecay (1.0f);
    prepared (b).setDecay (1.0f);
    b.seedNoise (1234);
    b.mute();
    const auto ra = render (a, 20000);
    render (a, 20000); // advancing one instance must not move the other
    const auto rb = render (b, 20000);
    EXPECT_NE (ra.left, rb.left);
    b.seedNoise (rvb::noise_rng::defaultSeed);
    b.mute();
    EXPECT_EQ (render (b, 20000).left, ra.left);
}

// A size landed while the lines keep their memory ends on exactly the lengths,
// taps and decay a direct re-size gives, and the tail rings on through it.
TEST (RvbTank, LandingASizeGoesWhereADirectResizeGoes)
{
    for (float target : { 0.8f, 0.12f })
    {
        SCOPED_TRACE (target);
        rvb::strev_f landed, direct;
        prepared (landed).setRSFactor (0.4f);
        landed.reserveRSFactor (0.99f);
        landed.setDecay (3.0f);
        prepared (direct).setRSFactor (target);
        direct.setDecay (3.0f);

        render (landed, 4800);
        landed.landRSFactor (target);
        EXPECT_FALSE (landed.isGliding());
        EXPECT_EQ (landed.getLineLengths(), direct.getLineLengths());
        EXPECT_EQ (landed.getTapsL(), direct.getTapsL());
        EXPECT_EQ (landed.getTapsR(), direct.getTapsR());
        EXPECT_EQ (landed.getTankDelay(), direct.getTankDelay());
        EXPECT_EQ (landed.getDecay(), direct.getDecay());
        double energy = 0.0;
        for (float x : render (landed, 48000, std::vector<float> (48000, 0.0f)).left)
            energy += (double) x * x;
        EXPECT_GT (energy, 1.0e-6);
    }
}

// The recursion with each sample's own coefficients and the recursion at rest
// are one: a glide whose every coefficient stays put gives the output at rest
// bit for bit, through the glide and after it.
TEST (RvbTank, AGlideThatMovesNothingGivesTheOutputAtRest)
{
    struct Setting
    {
        float decay, diffusion;
        bool automatic;
    };
    for (const auto& setting : { Setting { 2.0f, 0.6f, true }, Setting { 0.4f, 0.0f, false }, Setting { 9.0f, 0.85f, false } })
    {
        SCOPED_TRACE (testing::Message() << setting.decay << " s, diffusion " << setting.diffusion);
        rvb::strev_f atRest, gliding;
        for (auto* tank : { &atRest, &gliding })
        {
            prepared (*tank);
            tank->setAutoDiffusion (setting.automatic);
            tank->setDiffusion (setting.diffusion);
            tank->setDecay (setting.decay);
        }
        std::vector<float> noise (48000);
        std::uint32_t state = 7;
        for (auto& x : noise)
            x = (float) ((state = state * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;

        // Both tanks hear the same second of noise; then one glides to where it is
        // while its tail rings.
        const auto first = render (atRest, 48000, noise);
        EXPECT_EQ (render (gliding, 48000, noise).left, first.left);
        gliding.glideDecay (setting.decay);
        gliding.glideDiffusion (setting.diffusion);
        ASSERT_TRUE (gliding.isGliding());
        const auto expected = render (atRest, 48000, { 0.0f });
        const auto actual = render (gliding, 48000, { 0.0f });
        EXPECT_FALSE (gliding.isGliding());
        EXPECT_EQ (actual.left, expected.left);
        EXPECT_EQ (actual.right, expected.right);
    }
}

// The decay all-passes' amount does not depend on the order the setters run in.
TEST (RvbTank, SettersGiveTheSameTankInAnyOrder)
{
    for (bool automatic : { true, false })
    {
        SCOPED_TRACE (automatic);
        rvb::strev_f a, b, c;
        prepared (a).setAutoDiffusion (automatic);
        a.setDiffusion (0.3f);
        a.setDecay (0.2f);
        prepared (b).setDecay (0.2f);
        b.setDiffusion (0.3f);
        b.setAutoDiffusion (automatic);
        prepared (c).setDiffusion (0.3f);
        c.setAutoDiffusion (automatic);
        c.setDecay (0.2f);
        for (const auto* other : { &b, &c })
        {
            EXPECT_EQ (other->getDecay(), a.getDecay());
            EXPECT_EQ (other->getDecayDiffusion1(), a.getDecayDiffusion1());
            EXPECT_EQ (other->getDecayDiffusion2(), a.getDecayDiffusion2());
        }
        const auto expected = render (a, 9600);
        EXPECT_EQ (render (b, 9600).left, expected.left);
        EXPECT_EQ (render (c, 9600).left, expected.left);
    }
}
