/*
 * Times the stages of the chain separately, each on 512-sample stereo blocks at 48 kHz. Every
 * benchmark builds and prepares its stage and its noise before the timed loop, so only the block
 * calls are measured. Once the loop ends, reportThroughput turns the iteration count into a rate.
 */
#include "AirEQ.h"
#include "AnalogWarmth.h"
#include "CutEQ.h"
#include "FocusDucker.h"
#include "MorvanePlateDSP.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> noiseBlock()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    // A fixed seed, so every call returns the same samples and runs stay comparable.
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

void reportThroughput (benchmark::State& state)
{
    // A stereo block counts as 512, not 1024, so 48000 samples/s would be real time.
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["samples/s"] = benchmark::Counter ((double) state.iterations() * blockSize, benchmark::Counter::kIsRate);
}
} // namespace

static void PlateEngine48kStereo512 (benchmark::State& state)
{
    MorvanePlateDSP plate;
    plate.prepare (sampleRate);
    plate.params.version = 1;
    auto in = noiseBlock();
    juce::AudioBuffer<float> out (2, blockSize);
    for (auto _ : state)
    {
        plate.process (in.getArrayOfWritePointers(), out.getArrayOfWritePointers(), blockSize);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportThroughput (state);
}

static void CutEQPair48kStereo512 (benchmark::State& state)
{
    CutEQ<float, true> loCut;
    CutEQ<float, false> hiCut;
    loCut.prepare (sampleRate, 2);
    hiCut.prepare (sampleRate, 2);
    // prepare leaves both cut-offs at 20 kHz, so the first twenty-odd blocks glide with repeated
    // redesigns before the cheaper resting path takes over.
    loCut.setTargetCutoff (100.0f);
    hiCut.setTargetCutoff (12000.0f);
    auto buffer = noiseBlock();
    for (auto _ : state)
    {
        loCut.processBlock (buffer);
        hiCut.processBlock (buffer);
    }
    reportThroughput (state);
}

static void FocusDucker48kStereo512 (benchmark::State& state)
{
    FocusDucker focus;
    focus.prepare (sampleRate, 2);
    auto dry = noiseBlock();
    auto wet = noiseBlock();
    for (auto _ : state)
        focus.process (dry, wet, 60.0f, 150.0f);
    reportThroughput (state);
}

static void AirShelf48kStereo512 (benchmark::State& state)
{
    AirEQ<float> air;
    air.prepare (sampleRate, 2);
    // 50 % aims at +6 dB; the gain moves one step per block, so the first 96 blocks (0.002 x
    // 48000) each redesign the shelf.
    air.setAmount (50.0f);
    auto buffer = noiseBlock();
    for (auto _ : state)
        air.process (buffer);
    reportThroughput (state);
}

static void Warmth48kStereo512 (benchmark::State& state)
{
    AnalogWarmth<float> warmth;
    warmth.prepare (sampleRate, 2, blockSize);
    // 0 takes the exact bypass, leaving just the cost of the call; 50 gives +6 dB of drive, about
    // 2x, with oversampling and the tanh curve.
    warmth.setAmount ((float) state.range (0));
    auto buffer = noiseBlock();
    for (auto _ : state)
        warmth.process (buffer);
    reportThroughput (state);
}

BENCHMARK (PlateEngine48kStereo512);
BENCHMARK (CutEQPair48kStereo512);
BENCHMARK (FocusDucker48kStereo512);
BENCHMARK (AirShelf48kStereo512);
BENCHMARK (Warmth48kStereo512)->Arg (0)->Arg (50);
