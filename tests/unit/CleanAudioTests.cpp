// What a producer hears when touching the plug-in: parameter moves without clicks
// or level dips on a tonal pad, preset changes without a pop, a full first hit, a
// centred dry signal on mono tracks, stability at every rate and no distortion
// at ordinary levels.
#include "ParameterIds.h"
#include "PlatePresets.h"
#include "support/PadRender.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{
using namespace padrender;

struct MoveCase
{
    const char* id;
    float from, to;
};

// Every front-panel control that shapes the sound, moved across most of its range.
// Size moves span both the glide and the hand-over to the spare tank (the full
// range, both ways).
const MoveCase moves[] = {
    { mv::ids::roomSize, 30.0f, 90.0f },      { mv::ids::roomSize, 90.0f, 30.0f },
    { mv::ids::roomSize, 50.0f, 10.0f },      { mv::ids::roomSize, 100.0f, 0.0f },
    { mv::ids::roomSize, 0.0f, 100.0f },      { mv::ids::decay, 1.5f, 6.0f },
    { mv::ids::diffusion, 20.0f, 95.0f },     { mv::ids::preDelay, 10.0f, 150.0f },
    { mv::ids::dampingHiFreq, 12000.0f, 3000.0f }, { mv::ids::dampingLoFreq, 60.0f, 800.0f },
    { mv::ids::dampingHiMult, 0.0f, 1.0f },   { mv::ids::dampingLoMult, 0.0f, 1.0f },
    { mv::ids::width, 100.0f, 0.0f },         { mv::ids::earlySend, 0.1f, 0.9f },
    { mv::ids::earlyLvl, 1.0f, 0.2f },        { mv::ids::lateLvl, 1.0f, 0.3f },
    { mv::ids::modRate, 0.5f, 4.0f },         { mv::ids::modDepth, 10.0f, 100.0f },
    { mv::ids::inputGain, 0.0f, -12.0f },     { mv::ids::outputGain, -6.0f, 6.0f },
    { mv::ids::mix, 100.0f, 40.0f },          { mv::ids::inHiCut, 12000.0f, 2000.0f },
    { mv::ids::inLoCut, 50.0f, 400.0f },      { mv::ids::eqHiCut, 12000.0f, 2000.0f },
    { mv::ids::eqLoCut, 50.0f, 400.0f },
};

constexpr double settleSeconds = 2.0, steadySeconds = 0.5;

// The pad's mean level through the plate at rest at one room size.
double staticLevel (float roomSize)
{
    PadRender render;
    render.rig.set (mv::ids::roomSize, roomSize);
    render.play (settleSeconds + 1.0);
    return render.level (settleSeconds, settleSeconds + 1.0);
}

// A tonal pad's level through the plate swings by up to 17 dB from one size to
// another, so a size ramp, which passes through the sizes between its ends, is
// held to the quietest of their levels at rest (on a 5 % grid).
double quietestSizeOnTheWay (float from, float to)
{
    double quietest = 0.0;
    for (float size = std::min (from, to); size <= std::max (from, to); size += 5.0f)
        quietest = std::min (quietest, staticLevel (size));
    return quietest;
}

struct MoveResult
{
    double highRise, dip;
};

enum class Motion
{
    step,       // the new value in the next block
    twoBlocks,  // half-way in one block, there in the next (points ~10 ms apart)
    ramp        // one value per block over two seconds
};

const char* nameOf (Motion motion)
{
    return motion == Motion::step ? "step" : motion == Motion::twoBlocks ? "2-block" : "ramp";
}

// Plays the pad, then moves one control as a host's automation does.
MoveResult measureMove (const MoveCase& move, Motion motion)
{
    const bool ramp = motion == Motion::ramp;
    PadRender render;
    render.rig.set (move.id, move.from);
    render.play (settleSeconds + steadySeconds);
    // The steady reference ends where the move starts, at a block boundary.
    const double changeAt = (double) render.position / rate;
    const double rampSeconds = ramp ? 2.0 : 0.0;
    juce::AudioBuffer<float> block (2, blockSize);
    const int rampBlocks = motion == Motion::twoBlocks ? 1 : (int) (rampSeconds * rate / blockSize);
    for (int b = 0; b < rampBlocks; ++b)
    {
        const float share = motion == Motion::twoBlocks ? 0.5f : (float) (b + 1) / (float) rampBlocks;
        render.rig.set (move.id, move.from + (move.to - move.from) * share);
        render.playBlock (block);
    }
    render.rig.set (move.id, move.to);
    render.play (2.0);
    const double end = changeAt + rampSeconds + 2.0 - 0.05;

    const double steadyHigh = render.loudestHighWindow (settleSeconds, changeAt);
    const double movingHigh = render.loudestHighWindow (changeAt - 0.025, end);
    const double before = render.level (settleSeconds, changeAt);
    const double after = render.level (end - 0.5, end);
    const double quietest = render.quietestWindow (changeAt - 0.02, end);
    double reference = std::min (before, after);
    if (ramp && std::string_view (move.id) == mv::ids::roomSize)
        reference = std::min (reference, quietestSizeOnTheWay (move.from, move.to));
    return { movingHigh - std::max (steadyHigh, -140.0), reference - quietest };
}
} // namespace

TEST (CleanAudio, ParameterMovesRaiseNoHighFrequencyAndDipNoLevel)
{
    for (const auto& move : moves)
        for (auto motion : { Motion::step, Motion::twoBlocks, Motion::ramp })
        {
            SCOPED_TRACE (testing::Message() << move.id << " " << nameOf (motion) << " " << move.from << " -> " << move.to);
            const auto result = measureMove (move, motion);
            std::printf ("%-16s %-7s %6.0f -> %-6.0f rise %+6.1f dB  dip %5.1f dB\n", move.id, nameOf (motion), move.from,
                         move.to, result.highRise, result.dip);
            EXPECT_LE (result.highRise, 12.0);
            EXPECT_LE (result.dip, 3.0);
        }
}

namespace
{
// The strongest component within 3 Hz of `offset` Hz beside 440 Hz (either side),
// in dB below the strongest within 3 Hz of 440 Hz: one 1.4 s spectrum through a
// four-term Blackman-Harris window (side lobes below -92 dB).
double sidebandBelowTone (const std::vector<float>& signal, long start, double offset)
{
    constexpr int order = 16, size = 1 << order;
    std::vector<float> spectrum (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
    {
        const double phase = 2.0 * M_PI * i / (size - 1);
        const double window = 0.35875 - 0.48829 * std::cos (phase) + 0.14128 * std::cos (2 * phase) - 0.01168 * std::cos (3 * phase);
        spectrum[(size_t) i] = (float) (window * signal[(size_t) (start + i)]);
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (spectrum.data());
    auto strongestNear = [&] (double hz) {
        const double binWidth = rate / size;
        float best = 0.0f;
        for (int bin = (int) ((hz - 3.0) / binWidth); bin <= (int) ((hz + 3.0) / binWidth); ++bin)
            best = std::max (best, spectrum[(size_t) bin]);
        return best;
    };
    const double tone = strongestNear (440.0);
    const double side = std::max (strongestNear (440.0 - offset), strongestNear (440.0 + offset));
    return 20.0 * std::log10 (tone / (side + 1e-30));
}
} // namespace

TEST (CleanAudio, CutRampsLeaveNoBlockRateSidebandsBesideATone)
{
    // A host sets a ramp once per block: the cut-off must not follow it in steps,
    // or a steady tone gets sidebands at the block rate.
    const double blockRate = rate / blockSize;
    const MoveCase ramps[] = { { mv::ids::inLoCut, 50.0f, 400.0f },   { mv::ids::eqLoCut, 50.0f, 400.0f },
                               { mv::ids::inHiCut, 12000.0f, 1000.0f }, { mv::ids::eqHiCut, 12000.0f, 1000.0f }, { mv::ids::mix, 100.0f, 100.0f } };
    for (const auto& ramp : ramps)
    {
        SCOPED_TRACE (ramp.id);
        PadRender render (0, tone440);
        // Without the tank's noise modulation, whose skirt around the tone would
        // hide the lines looked for.
        render.rig.set (mv::ids::modDepth, 0.0f);
        render.rig.set (ramp.id, ramp.from);
        render.play (settleSeconds);
        const long start = render.position;
        juce::AudioBuffer<float> block (2, blockSize);
        const int rampBlocks = (int) (2.0 * rate / blockSize);
        for (int b = 0; b < rampBlocks; ++b)
        {
            render.rig.set (ramp.id, ramp.from + (ramp.to - ramp.from) * (float) (b + 1) / (float) rampBlocks);
            render.playBlock (block);
        }
        const double below = sidebandBelowTone (render.output[0], start + (long) (0.3 * rate), blockRate);
        std::printf ("%-8s ramp: block-rate sidebands %.1f dB below the tone\n", ramp.id, below);
        EXPECT_GE (below, 80.0);
    }
}

namespace
{
// How far a 440 Hz tone's energy strays from its line, in cents: in 0.34 s
// Hann-windowed frames every 85 ms, the farthest bin between 220 and 880 Hz
// within 20 dB of the strongest bin within 10 Hz of 440 Hz; the largest over the
// frames. A steady tone gives about 25 cents (the window's own width).
double farthestStrayCents (const std::vector<float>& signal, long from, long to)
{
    constexpr int order = 14, size = 1 << order, hop = size / 4;
    juce::dsp::FFT fft (order);
    const double binWidth = rate / size;
    double farthest = 0.0;
    for (long start = from; start + size <= to; start += hop)
    {
        std::vector<float> spectrum (2 * size, 0.0f);
        for (int i = 0; i < size; ++i)
            spectrum[(size_t) i] = (float) ((0.5 - 0.5 * std::cos (2.0 * M_PI * i / size)) * signal[(size_t) (start + i)]);
        fft.performFrequencyOnlyForwardTransform (spectrum.data());
        float line = 0.0f;
        for (int bin = (int) (430.0 / binWidth); bin <= (int) (450.0 / binWidth) + 1; ++bin)
            line = std::max (line, spectrum[(size_t) bin]);
        for (int bin = (int) (220.0 / binWidth); bin <= (int) (880.0 / binWidth); ++bin)
            if (spectrum[(size_t) bin] >= 0.1f * line)
                farthest = std::max (farthest, std::abs (1200.0 * std::log2 (bin * binWidth / 440.0)));
    }
    return farthest;
}

// Size settings one per block, as automation sends them.
std::vector<float> sizeSteps (float from, float to, int blocksToGetThere)
{
    std::vector<float> sizes;
    for (int b = 1; b <= blocksToGetThere; ++b)
        sizes.push_back (from + (to - from) * (float) b / (float) blocksToGetThere);
    return sizes;
}

std::vector<float> sizeWobble (float low, float high, double halfPeriod, double seconds)
{
    std::vector<float> sizes;
    const int half = (int) (halfPeriod * rate / blockSize);
    for (int b = 0; b < (int) (seconds * rate / blockSize); ++b)
    {
        const float phase = (float) (b % (2 * half)) / (float) half;
        sizes.push_back (phase <= 1.0f ? low + (high - low) * phase : high - (high - low) * (phase - 1.0f));
    }
    return sizes;
}

// A size move as automation sends it: the size it starts from, then one per block.
struct SizeMove
{
    const char* what;
    float start;
    std::vector<float> sizes;
};

// Settles at the start size, then plays the move; gives where the move began.
long playSizeMove (PadRender& render, const SizeMove& move)
{
    render.rig.set (mv::ids::roomSize, move.start);
    render.play (settleSeconds);
    const long began = render.position;
    juce::AudioBuffer<float> block (2, blockSize);
    for (float size : move.sizes)
    {
        render.rig.set (mv::ids::roomSize, size);
        render.playBlock (block);
    }
    return began;
}

// A tone through the plate while the size moves; the stray over the move and 1.5 s after.
double strayWhileTheSizeMoves (const SizeMove& move)
{
    PadRender render (0, tone440);
    const long from = playSizeMove (render, move);
    render.play (1.5);
    return farthestStrayCents (render.output[0], from, render.position);
}
} // namespace

TEST (CleanAudio, SizeMovesKeepTheTailsPitch)
{
    const SizeMove cases[] = {
        { "step 30 -> 90", 30.0f, { 90.0f } },
        { "step 90 -> 30", 90.0f, { 30.0f } },
        { "2-block 30 -> 90", 30.0f, sizeSteps (30.0f, 90.0f, 2) },
        { "2-block 90 -> 30", 90.0f, sizeSteps (90.0f, 30.0f, 2) },
        { "ramp 2 s 100 -> 0", 100.0f, sizeSteps (100.0f, 0.0f, (int) (2.0 * rate / blockSize)) },
        { "ramp 2 s 0 -> 100", 0.0f, sizeSteps (0.0f, 100.0f, (int) (2.0 * rate / blockSize)) },
        { "wobble 20 <-> 80 every 0.25 s", 20.0f, sizeWobble (20.0f, 80.0f, 0.25, 3.0) },
    };
    double still = 0.0;
    for (float size : { 0.0f, 20.0f, 30.0f, 80.0f, 90.0f, 100.0f })
        still = std::max (still, strayWhileTheSizeMoves ({ "still", size, {} }));
    std::printf ("size held still: tone strays %.0f cents\n", still);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double stray = strayWhileTheSizeMoves (c);
        std::printf ("size %-30s tone strays %4.0f cents\n", c.what, stray);
        EXPECT_LE (stray, still + 200.0);
    }
}

namespace
{
// RT60 from the decay between -5 and -35 dB of the level at the cut (10 ms windows).
double reverberationTime (const PadRender& render, long cut)
{
    const long window = (long) (0.01 * rate);
    auto levelAt = [&] (long start) { return render.level ((double) start / rate, (double) (start + window) / rate); };
    const double start = levelAt (cut);
    double t5 = -1.0, t35 = -1.0;
    for (long at = cut; at + window <= render.position; at += window)
    {
        const double below = start - levelAt (at);
        if (t5 < 0.0 && below >= 5.0)
            t5 = (double) (at - cut) / rate;
        if (below >= 35.0)
        {
            t35 = (double) (at - cut) / rate;
            break;
        }
    }
    return 2.0 * (t35 - t5);
}

// Noise through the plate, the size moved as given; half a second after the
// move the input stops and the tail's RT60 is measured.
double reverberationTimeAfter (const SizeMove& move)
{
    PadRender render (0, noiseAt);
    playSizeMove (render, move);
    render.play (0.5);
    const long cut = render.position;
    render.source = [] (long) { return 0.0f; };
    render.play (4.0);
    return reverberationTime (render, cut);
}
} // namespace

TEST (CleanAudio, HalfASecondAfterASizeMoveTheTailDecaysAsAtTheNewSize)
{
    const SizeMove cases[] = {
        { "step 30 -> 90", 30.0f, { 90.0f } },
        { "step 90 -> 30", 90.0f, { 30.0f } },
        { "ramp 2 s 100 -> 0", 100.0f, sizeSteps (100.0f, 0.0f, (int) (2.0 * rate / blockSize)) },
        { "wobble ending at 20", 20.0f, sizeWobble (20.0f, 80.0f, 0.25, 2.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const float end = c.sizes.back();
        const double still = reverberationTimeAfter ({ "still", end, {} });
        const double moved = reverberationTimeAfter (c);
        std::printf ("size %-22s RT60 %.2f s, at rest at %.0f %% %.2f s\n", c.what, moved, end, still);
        EXPECT_NEAR (moved, still, 0.1 * still);
    }
}

TEST (CleanAudio, PresetChangeLeavesNoHole)
{
    // Auditioning presets on a playing pad: the old tail rings on while the new
    // preset builds, so the level never drops below the quieter of the two
    // presets at rest, and nothing pops.
    struct Change { int from, to; };
    for (const auto [from, to] : { Change { 0, 8 }, Change { 8, 0 }, Change { 15, 11 }, Change { 26, 3 }, Change { 4, 4 } })
    {
        SCOPED_TRACE (testing::Message() << "preset " << from << " -> " << to);
        auto staticLevel = [] (int preset) {
            PadRender render (preset);
            render.play (settleSeconds + 1.0);
            return render.level (settleSeconds, settleSeconds + 1.0);
        };
        PadRender render (from);
        render.play (settleSeconds + steadySeconds);
        const double changeAt = (double) render.position / rate;
        render.rig.processor->choosePreset (to);
        render.play (2.0);
        const double end = (double) render.position / rate;
        const double rise = render.loudestHighWindow (changeAt - 0.025, end) - render.loudestHighWindow (settleSeconds, changeAt);
        const double dip = std::min (staticLevel (from), staticLevel (to)) - render.quietestWindow (changeAt - 0.02, end);
        std::printf ("preset change %2d -> %2d: rise %+5.1f dB  dip %5.1f dB\n", from, to, rise, dip);
        EXPECT_LE (rise, 12.0);
        EXPECT_LE (dip, 2.0);
    }
}

namespace
{
// Energy (dB) of 1.5 s of output after an impulse played `delaySeconds` after preparation.
double impulseEnergy (double delaySeconds)
{
    ProcessorRig rig (rate, blockSize);
    rig.set (mv::ids::mix, 100.0f);
    rig.prepare();
    const int silentBlocks = (int) (delaySeconds * rate / blockSize);
    const int blocks = (int) (1.5 * rate / blockSize);
    const auto out = rig.render (silentBlocks + blocks, [&] (int b, juce::AudioBuffer<float>& buffer) {
        if (b == silentBlocks)
            buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);
    });
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = silentBlocks * blockSize; i < out.getNumSamples(); ++i)
            sum += (double) out.getSample (c, i) * out.getSample (c, i);
    return 10.0 * std::log10 (sum);
}
} // namespace

TEST (CleanAudio, FirstHitAfterPreparationGetsTheFullReverb)
{
    EXPECT_NEAR (impulseEnergy (0.0), impulseEnergy (1.0), 0.5);
}

TEST (CleanAudio, MonoInputKeepsTheDrySignalCentred)
{
    ProcessorRig rig (rate, blockSize, true);
    rig.set (mv::ids::mix, 0.0f);
    rig.prepare();
    juce::Random random (2);
    const auto out = rig.render (8, [&] (int, juce::AudioBuffer<float>& buffer) {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, random.nextFloat() - 0.5f);
    });
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << "sample " << i;
    EXPECT_GT (testsignals::rms (out.getReadPointer (1), out.getNumSamples()), 0.1);
}

TEST (CleanAudio, EveryPresetStaysFiniteAndBoundedAtEveryRate)
{
    for (double sampleRate : { 8000.0, 11025.0, 16000.0, 22050.0, 192000.0 })
        for (int preset = 0; preset < mv::numPlatePresets; ++preset)
        {
            SCOPED_TRACE (testing::Message() << "preset " << preset << " at " << sampleRate << " Hz");
            ProcessorRig rig (sampleRate, blockSize);
            rig.set (mv::ids::verbAlgo, (float) preset);
            rig.set (mv::ids::colorAir, 100.0f);
            rig.set (mv::ids::colorWarmth, 100.0f);
            rig.prepare();
            const auto out = rig.renderBurst ((int) (0.4 * sampleRate / blockSize) + 2, (int) (0.2 * sampleRate / blockSize) + 1);
            ASSERT_TRUE (testsignals::allFinite (out));
            EXPECT_LT (out.getMagnitude (0, out.getNumSamples()), 4.0f);
        }
}

namespace
{
// The loudest level (dB) in the empty 500 ... 1000 Hz band relative to the strongest
// partial, for the pad at `amplitude` through a preset with the longest decay,
// 100 % wet, over the last 0.68 s of a 4 s render.
double emptyBandLevel (int preset, float amplitude)
{
    constexpr int order = 15, size = 1 << order;
    ProcessorRig rig (rate, blockSize);
    rig.set (mv::ids::verbAlgo, (float) preset);
    rig.set (mv::ids::decay, 12.0f);
    rig.set (mv::ids::mix, 100.0f);
    rig.prepare();
    long position = 0;
    const auto out = rig.render ((int) (4.0 * rate / blockSize), [&] (int, juce::AudioBuffer<float>& buffer) {
        // Faded in, so that no broadband onset rings in the long tail.
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const float fadeIn = (float) std::min (1.0, (double) position / (0.5 * rate));
            const float x = fadeIn * fadeIn * pad (position, rate, amplitude);
            buffer.setSample (0, i, x), buffer.setSample (1, i, x);
        }
    });

    std::vector<float> spectrum (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
    {
        const float hann = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) size);
        spectrum[(size_t) i] = hann * out.getSample (0, out.getNumSamples() - size + i);
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (spectrum.data());
    auto binOf = [&] (double hz) { return (long) (hz * size / rate); };
    const float strongest = *std::max_element (spectrum.begin(), spectrum.begin() + binOf (500.0));
    const float band = *std::max_element (spectrum.begin() + binOf (500.0), spectrum.begin() + binOf (1000.0));
    return 20.0 * std::log10 (band / strongest);
}
} // namespace

// A pad at a normal bus level (-6 dBFS peak) through every preset with the longest
// decay: what reaches the empty band is the tank's modulation, the same share at
// any level, never a product of a bound that clips.
TEST (CleanAudio, LongDecaysDoNotDistortOrdinaryLevels)
{
    for (int preset = 0; preset < mv::numPlatePresets; ++preset)
    {
        SCOPED_TRACE (testing::Message() << "preset " << preset);
        const double loud = emptyBandLevel (preset, 0.085f);
        const double quiet = emptyBandLevel (preset, 0.0085f);
        std::printf ("preset %2d: empty band %6.1f dB at -6 dBFS, %6.1f dB at -26 dBFS\n", preset, loud, quiet);
        EXPECT_NEAR (loud, quiet, 1.0);
    }
}

namespace
{
// Moves made while a tail rings, `at` seconds after the input stops: one per
// block, as automation sends them.
struct TailMove
{
    const char* what;
    int preset;
    std::vector<std::pair<const char*, float>> start;
    std::function<void (double at, ProcessorRig&)> move;
};

// Seconds from the first move until the output has fallen 60 dB below its level
// then (50 ms windows), after a second of noise; `moving` false plays the same
// without the moves.
double ringOutAfterMoves (const TailMove& c, bool moving)
{
    PadRender render (c.preset, noiseAt);
    for (const auto& [id, value] : c.start)
        render.rig.set (id, value);
    render.play (1.0);
    const long cut = render.position;
    render.source = [] (long) { return 0.0f; };
    juce::AudioBuffer<float> block (2, blockSize);
    for (int b = 0; b < (int) (30.0 * rate / blockSize); ++b)
    {
        if (moving)
            c.move ((double) (render.position - cut) / rate, render.rig);
        render.playBlock (block);
    }
    const double window = 0.05, first = (double) cut / rate + 0.1;
    const double start = render.level (first, first + window);
    for (double at = first; at + window <= (double) render.position / rate; at += window)
        if (render.level (at, at + window) < start - 60.0)
            return at - first;
    return (double) render.position / rate - first;
}
} // namespace

// Whatever a host sends while a tail rings, the tail rings out along its decay:
// no further size move or preset change lets it go early.
TEST (CleanAudio, TailsRingOutThroughContinuedMovesAndSecondChanges)
{
    auto between = [] (double at, double from, double to) { return at >= from && at < to; };
    const TailMove cases[] = {
        { "a sweep running into the tail", 1, { { mv::ids::roomSize, 30.0f } },
          [&] (double at, ProcessorRig& rig) {
              if (between (at, 0.1, 3.0))
                  rig.set (mv::ids::roomSize, 30.0f + 40.0f * (float) ((at - 0.1) / 2.9));
          } },
        { "steps every 0.2 s", 1, {},
          [&] (double at, ProcessorRig& rig) {
              for (const auto& [time, size] : { std::pair { 0.1, 30.0f }, { 0.3, 50.0f }, { 0.5, 70.0f }, { 0.7, 90.0f }, { 0.9, 60.0f } })
                  if (between (at, time, time + 0.011))
                      rig.set (mv::ids::roomSize, size);
          } },
        { "two preset changes 0.5 s apart", 1, {},
          [&] (double at, ProcessorRig& rig) {
              if (between (at, 0.1, 0.111))
                  rig.set (mv::ids::verbAlgo, 2.0f);
              if (between (at, 0.6, 0.611))
                  rig.set (mv::ids::verbAlgo, 5.0f);
          } },
        { "a size step, then Decay 10 s", 1, {},
          [&] (double at, ProcessorRig& rig) {
              if (between (at, 0.1, 0.111))
                  rig.set (mv::ids::roomSize, 80.0f);
              if (between (at, 0.2, 0.211))
                  rig.set (mv::ids::decay, 10.0f);
          } },
        { "Diffuse 0, one size step", 1, { { mv::ids::diffusion, 0.0f } },
          [&] (double at, ProcessorRig& rig) {
              if (between (at, 0.1, 0.111))
                  rig.set (mv::ids::roomSize, 80.0f);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double still = ringOutAfterMoves (c, false);
        const double moved = ringOutAfterMoves (c, true);
        std::printf ("%-32s rings out to -60 dB in %.2f s, %.2f s unmoved\n", c.what, moved, still);
        EXPECT_GE (moved, 0.8 * still);
    }
}
