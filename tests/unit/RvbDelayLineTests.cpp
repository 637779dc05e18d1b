/*
 * Pins down the reverb's building blocks sample by sample: rounding, delays, taps, prime lengths,
 * all-pass sections and aligned storage. Short inputs of whole numbers make the place of each
 * sample readable in the output. Resizing gets most care, because lines keep their content through
 * it, and the delay and the delay line order that content differently. Faster or moving variants
 * are held to the exact result of the simple ones.
 */
#include "rvb/allpass_f.h"
#include "rvb/allpassm_f.h"
#include "rvb/delay_f.h"
#include "rvb/delayline_f.h"
#include "rvb/interpolation.h"
#include "rvb/lane_pair.h"
#include "rvb/primes.h"
#include "rvb/slot_f.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Replaces each value of its own copy of the input with the line's output. The line keeps its
// state, so a second call carries on where the first stopped.
template <typename Line>
std::vector<float> run (Line& line, std::vector<float> input)
{
    for (auto& x : input)
        x = line.process (x);
    return input;
}
} // namespace

TEST (RvbInterpolation, FloorAgreesAcrossWholeNumbersAndBetween)
{
    // A cast to int rounds towards zero, so -0.5 and -1e-30 would wrongly give 0 instead of -1.
    // The last two values sit just beside a whole number.
    std::vector<float> values { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1e-30f, -1e-30f, 2.9999998f, -2.9999998f };
    for (float x = -1000.0f; x < 1000.0f; x += 0.37f)
        values.push_back (x);
    for (float x : values)
        EXPECT_EQ (rvb::floorToInt (x), (int) std::floor (x)) << x;
}

TEST (RvbDelay, EmptyDelayPassesAndSizedDelayDelays)
{
    rvb::delay_f line;
    EXPECT_EQ (run (line, { 1, 2, 3 }), (std::vector<float> { 1, 2, 3 }));
    line.setsize (2);
    EXPECT_EQ (run (line, { 1, 2, 3, 4 }), (std::vector<float> { 0, 0, 1, 2 }));
    // A size of 0 is ignored once the line has one: it stays at 2 and does not become a
    // pass-through again.
    line.setsize (0);
    EXPECT_EQ (line.getsize(), 2);
}

TEST (RvbDelay, ResizeKeepsContentInOutputOrder)
{
    struct Case { long newSize; std::vector<float> expected; };
    const Case cases[] = {
        { 5, { 0, 0, 10, 20, 30, 7 } },  // growing: zeros first, then the old samples
        { 2, { 20, 30, 7 } },            // shrinking: the oldest sample is dropped
        { 3, { 10, 20, 30, 7 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.newSize);
        rvb::delay_f line;
        line.setsize (3);
        run (line, { 10, 20, 30 });
        line.setsize (c.newSize);
        std::vector<float> input (c.expected.size(), 0.0f);
        input[0] = 7.0f; // leaves the line after newSize samples
        EXPECT_EQ (run (line, input), c.expected);
    }
}

TEST (RvbDelayLine, RunsBackwardsAndTapsByAge)
{
    rvb::delayline_f line;
    line.setsize (4);
    EXPECT_EQ (run (line, { 1, 2, 3, 4, 5 }), (std::vector<float> { 0, 0, 0, 0, 1 }));
    // After the five samples the line holds 2 to 5; two more pushes leave 4 to 7. Age 0 is the
    // newest, so age 3 is the 4.
    line.push (6);
    line.push (7);
    EXPECT_EQ (line.tap (0), 7.0f);
    EXPECT_EQ (line.tap (1), 6.0f);
    EXPECT_EQ (line.tap (3), 4.0f);
}

// A run of pushes leaves the line as the pushes one by one do, across the ring's
// start and for runs up to the line's length.
TEST (RvbDelayLine, PushRunsMatchSinglePushes)
{
    // Eleven is not a multiple of 3 or 7, so those runs meet the ring's start at a different place
    // from round to round; a run of 11 replaces the whole content.
    for (long run : { 1L, 3L, 7L, 11L })
    {
        rvb::delayline_f single, runs;
        single.setsize (11);
        runs.setsize (11);
        std::vector<float> in ((size_t) run);
        for (int round = 0; round < 9; ++round)
        {
            for (long k = 0; k < run; ++k)
                in[(size_t) k] = (float) (round * 100 + k);
            for (float x : in)
                single.push (x);
            runs.pushRun (in.data(), run);
            for (long age = 0; age < 11; ++age)
                ASSERT_EQ (single.tap (age), runs.tap (age)) << "run " << run << ", round " << round << ", age " << age;
        }
    }
}

TEST (RvbDelayLine, ResizeKeepsPendingSamplesInOrder)
{
    rvb::delayline_f growing;
    growing.setsize (3);
    run (growing, { 1, 2, 3 });
    growing.setsize (5);
    // Unlike the plain delay, the old samples come out at once and the new room follows them: 1,
    // 2, 3 and then zeros.
    EXPECT_EQ (run (growing, { 0, 0, 0, 0, 0, 0 }), (std::vector<float> { 1, 2, 3, 0, 0, 0 }));

    rvb::delayline_f shrinking;
    shrinking.setsize (4);
    run (shrinking, { 1, 2, 3, 4 });
    shrinking.setsize (2);
    // Shrinking keeps the newest samples and drops the oldest, here 1 and 2.
    EXPECT_EQ (shrinking.tap (0), 4.0f);
    EXPECT_EQ (shrinking.tap (1), 3.0f);
}

// Travelling taps read what whole-sample taps read when they stand still (to the
// bit, so that a move lands without a step), and between samples while they move,
// across the ring's wrap.
TEST (RvbDelayLine, TravellingTapsAgreeWithWholeTapsAndInterpolateBetween)
{
    constexpr long size = 300, run = 64;
    rvb::delayline_f still, moving;
    still.setsize (size);
    moving.setsize (size);
    // The ring must hold the oldest tap of a run's first sample after the whole run is in: 233 +
    // 63 = 296, which still fits in 300.
    const long ages[] = { 5, 130, 211, 17, 233 };
    const float gains[] = { 0.5f, -0.25f, 0.125f, 0.75f, 0.3f };
    const float standing[] = { 5.0f, 130.0f, 211.0f, 17.0f, 233.0f };
    std::vector<float> in (run);
    for (int round = 0; round < 12; ++round) // several passes round the ring
    {
        for (long k = 0; k < run; ++k)
            in[(size_t) k] = std::sin (0.1f * (float) (round * run + k)) + 0.01f * (float) k;
        std::vector<float> expected (run, 0.0f), actual (run, 0.0f);
        // One line sums while it takes the run in, the other pushes the whole run first and then
        // looks back over it. Both must give the same sums.
        still.pushAndSumTaps (in.data(), run, gains, ages, 5, expected.data());
        for (long k = 0; k < run; ++k)
            moving.push (in[(size_t) k]);
        // The same ages serve as start and end, so the taps stand still.
        moving.sumTravellingTapsOfRun (run, gains, standing, standing, 5, actual.data());
        ASSERT_EQ (actual, expected) << "round " << round;
    }

    // A ramp in: a tap moving from age 10 to 11.5 over the run reads the ramp
    // that far back, sample by sample.
    rvb::delayline_f line;
    line.setsize (size);
    // The last 40 values pushed, 1000 to 1039, are the run that is read back.
    for (int n = 0; n < 1000 + 40; ++n)
        line.push ((float) n);
    const float one = 1.0f, from = 10.0f, to = 11.5f;
    std::vector<float> sums (40, 0.0f);
    line.sumTravellingTapsOfRun (40, &one, &from, &to, 1, sums.data());
    for (long k = 0; k < 40; ++k)
    {
        // The age reaches its end on the last sample: for k = 39 it is 11.5, which reads 1039 -
        // 11.5 = 1027.5, halfway between two stored samples.
        const float age = from + (float) (k + 1) * (to - from) / 40.0f;
        EXPECT_NEAR (sums[(size_t) k], (float) (1000 + k) - age, 1.0e-3f) << k;
    }
}

TEST (RvbPrimes, RoundUpFollowsTheOddDivisorRule)
{
    // Primes stay as they are and others move up: 25 divides by 5 and 27 by 3, so 25 gives 29. The
    // smallest inputs are special, as 0 and 1 both give 1.
    const std::pair<long, long> cases[] = { { 100, 101 }, { 9, 11 }, { 2, 2 }, { 4, 5 }, { 0, 1 },
                                            { 1, 1 }, { 3, 3 }, { 4800, 4801 }, { 25, 29 } };
    for (auto [n, expected] : cases)
        EXPECT_EQ (rvb::roundUpToPrime (n), expected) << n;

    rvb::delayline_f line;
    line.setSampleRate (48000.0f);
    // 100 ms at 48 kHz is 4800 samples, raised to the prime 4801 unless the prime mode is off.
    EXPECT_EQ (line.p_ (100.0f), 4801);
    line.setPrimeMode (false);
    EXPECT_EQ (line.p_ (100.0f), 4800);
}

TEST (RvbAllpass, ImpulseResponseAndEnergy)
{
    rvb::allpass_f ap;
    ap.setsize (3);
    ap.setfeedback (-0.5f);
    std::vector<float> input (4000, 0.0f);
    input[0] = 1.0f;
    const auto out = run (ap, input);
    // The impulse gives 0.5 at once and 0.75 after the delay of 3; later echoes halve in size each
    // time. The energy is 0.25 + 0.5625 * (1 + 1/4 + 1/16 + ...) = 1.
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    EXPECT_FLOAT_EQ (out[1], 0.0f);
    EXPECT_FLOAT_EQ (out[3], 0.75f);
    double energy = 0.0;
    for (float y : out)
        energy += (double) y * y;
    EXPECT_NEAR (energy, 1.0, 1.0e-6); // an all-pass keeps energy
}

TEST (RvbAllpass, ResizeCarriesItsSilentInputOutputs)
{
    // Reference: the outputs the old section would give for silent input.
    rvb::allpass_f reference, resized;
    for (auto* ap : { &reference, &resized })
    {
        ap->setsize (4);
        ap->setfeedback (-0.6f);
        run (*ap, { 1.0f, 0.5f, -0.25f, 0.125f });
    }
    const auto played = run (reference, { 0, 0, 0, 0 });

    resized.setsize (6);
    // This must follow the resize, which has to convert the content with the old feedback of -0.6.
    resized.setfeedback (0.0f); // makes the section a plain delay, exposing the stored content
    const auto out = run (resized, { 0, 0, 0, 0, 0, 0 });
    // Growing from 4 to 6 puts two zeros first; the four outputs of the reference follow them.
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], 0.0f);
    for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ (out[(size_t) j + 2], played[(size_t) j]);
}

TEST (RvbAllpassModulated, CentredModulationDelaysByTheNominalLength)
{
    rvb::allpassm_f ap;
    ap.setsize (20, 4);
    // The storage is the nominal length plus the excursion, 20 + 4, yet an unmodulated section
    // delays by 20.
    EXPECT_EQ (ap.getsize(), 24);
    ap.setfeedback (0.0f);
    ap.mute();
    std::vector<float> out;
    for (int i = 0; i < 40; ++i)
        out.push_back (ap.process (i == 0 ? 1.0f : 0.0f, 0.0f));
    for (int i = 0; i < 40; ++i)
        EXPECT_FLOAT_EQ (out[(size_t) i], i == 20 ? 1.0f : 0.0f) << i;

    rvb::allpassm_f clamped;
    clamped.setsize (3, 10);
    // The excursion cannot exceed the nominal length: 10 is cut to 3, so the read point never
    // passes the write point.
    EXPECT_EQ (clamped.getexcursion(), 3);
}

TEST (RvbAllpassModulated, StaysBoundedUnderFullModulation)
{
    rvb::allpassm_f ap;
    ap.setsize (50, 8);
    ap.setfeedback (0.5f);
    ap.mute();
    double energy = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const float y = ap.process (i == 0 ? 1.0f : 0.0f, std::sin ((float) i * 0.01f));
        ASSERT_TRUE (std::isfinite (y));
        energy += (double) y * y;
    }
    // A moving delay keeps energy only roughly, so the bounds allow half to double instead of
    // exactly 1.
    EXPECT_GT (energy, 0.5);
    EXPECT_LT (energy, 2.0);
}

TEST (RvbSlot, ChannelsAreAlignedAndCleared)
{
    rvb::slot_f slot;
    slot.alloc (1000, 3);
    slot.mute();
    for (long c = 0; c < slot.channels; ++c)
    {
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (slot.data[c]) % 32, 0u);
        // Runs to the slot's own frame count, so that any padding beyond the 1000 requested is
        // checked too.
        for (long i = 0; i < slot.frames; ++i)
            ASSERT_EQ (slot.data[c][i], 0.0f);
    }
    EXPECT_EQ (slot.left, slot.data[0]);
    EXPECT_EQ (slot.right, slot.data[1]);

    rvb::slot_f mono;
    mono.alloc (16, 1);
    // With one channel both names point to the same data, so stereo code can read a mono slot.
    EXPECT_EQ (mono.left, mono.right);
}
