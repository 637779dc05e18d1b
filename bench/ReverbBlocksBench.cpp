/*
 * Measures the tank and the early reflections on their own, in 256-sample stereo blocks at 48 kHz.
 * One template drives both through the same calls, so their figures compare directly. The gliding
 * benchmark has its own loop, because it must steer the decay between blocks.
 */
#include "rvb/earlyref_f.h"
#include "rvb/strev_f.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr long blockSize = 256;

template <typename Reverb>
void runStereoBlocks (benchmark::State& state)
{
    // Declared first, so it stays in force for the setup and every timed block.
    rvb::ScopedFlushToZero flushToZero;
    Reverb reverb;
    reverb.setSampleRate (48000.0f);
    std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    // Drawn once, before timing: each iteration replays this block, so the generator's cost stays
    // out of the result.
    for (long i = 0; i < blockSize; ++i)
    {
        inL[(size_t) i] = noise (random);
        inR[(size_t) i] = noise (random);
    }
    for (auto _ : state)
    {
        reverb.processreplace (inL.data(), inR.data(), outL.data(), outR.data(), blockSize);
        benchmark::DoNotOptimize (outL.data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["samples/s"] = benchmark::Counter ((double) state.iterations() * blockSize, benchmark::Counter::kIsRate);
}
} // namespace

// The tank while its decay glides back and forth without pause: the cost of a
// producer moving the decay control.
static void PlateTankDecayGliding48kStereo256 (benchmark::State& state)
{
    rvb::ScopedFlushToZero flushToZero;
    rvb::strev_f tank;
    tank.setSampleRate (48000.0f);
    tank.reserveRSFactor (0.99f);
    std::vector<float> in (blockSize, 0.01f), outL (blockSize), outR (blockSize);
    bool grow = true;
    for (auto _ : state)
    {
        // A new glide starts only when the last has ended, with targets alternating 6, 1, 6 and so
        // on. Restarting at every block would never let one finish; checking before processing
        // means no block begins with the tank at rest.
        if (! tank.isGliding())
        {
            tank.glideDecay (grow ? 6.0f : 1.0f);
            grow = ! grow;
        }
        tank.processreplace (in.data(), in.data(), outL.data(), outR.data(), blockSize);
        benchmark::DoNotOptimize (outL.data());
    }
    state.counters["samples/s"] = benchmark::Counter ((double) state.iterations() * blockSize, benchmark::Counter::kIsRate);
}

static void PlateTank48kStereo256 (benchmark::State& state) { runStereoBlocks<rvb::strev_f> (state); }
static void EarlyReflections48kStereo256 (benchmark::State& state) { runStereoBlocks<rvb::earlyref_f> (state); }
BENCHMARK (PlateTank48kStereo256);
BENCHMARK (PlateTankDecayGliding48kStereo256);
BENCHMARK (EarlyReflections48kStereo256);
