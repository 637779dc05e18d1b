#include "HeadlessMorvane.h"
#include "ParameterIds.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
} // namespace

// The whole plug-in on the default preset; "realtime" is audio seconds per CPU
// second. Argument 0: warmth in %; argument 1: 0 for noise in, 1 for digital
// silence (the chain asleep).
static void Processor48kStereo512 (benchmark::State& state)
{
    HeadlessMorvane plate;
    plate.setValue (mv::ids::colorWarmth, (float) state.range (0));
    plate.prepare (sampleRate, blockSize, 2);
    const bool silence = state.range (1) != 0;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, silence ? 0.0f : random.nextFloat() - 0.5f);
        state.ResumeTiming();
        plate.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK (Processor48kStereo512)->Args ({ 0, 0 })->Args ({ 100, 0 })->Args ({ 0, 1 });
