// Instructions per processBlock, block by block, under callgrind: a host's DSP
// meter and its dropouts follow the dearest block, not the average. A motion
// moves controls once per block, as a host's automation does.
// Run through scripts/bench.sh (valgrind --tool=callgrind --collect-atstart=no).
#include "HeadlessMorvane.h"
#include "ParameterIds.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace
{
constexpr int blockSize = 512;
constexpr double blocksPerSecond = 48000.0 / blockSize;

// Between low and high and back, `halfPeriod` seconds each way.
float triangle (int block, float low, float high, double halfPeriod)
{
    const double phase = std::fmod (block / blocksPerSecond / halfPeriod, 2.0);
    return low + (high - low) * (float) (phase <= 1.0 ? phase : 2.0 - phase);
}

float alternate (int block, float a, float b, double every)
{
    return (int) (block / blocksPerSecond / every) % 2 == 0 ? a : b;
}

using Motion = std::function<void (int block, std::function<void (const char*, float)> set)>;

const std::map<std::string, Motion>& motions()
{
    static const std::map<std::string, Motion> table {
        { "rest", [] (int, auto) {} },
        { "size-sweep", [] (int b, auto set) { set (mv::ids::roomSize, triangle (b, 30.0f, 90.0f, 2.0)); } },
        { "size-wobble", [] (int b, auto set) { set (mv::ids::roomSize, triangle (b, 20.0f, 80.0f, 0.25)); } },
        { "size-steps", [] (int b, auto set) { set (mv::ids::roomSize, alternate (b, 30.0f, 90.0f, 1.0)); } },
        { "decay-sweep", [] (int b, auto set) { set (mv::ids::decay, triangle (b, 1.5f, 6.0f, 2.0)); } },
        { "diffusion-sweep", [] (int b, auto set) { set (mv::ids::diffusion, triangle (b, 20.0f, 95.0f, 2.0)); } },
        { "damping-sweep", [] (int b, auto set) { set (mv::ids::dampingHiFreq, triangle (b, 3000.0f, 12000.0f, 2.0)); } },
        { "cut-sweep", [] (int b, auto set) { set (mv::ids::eqLoCut, triangle (b, 50.0f, 400.0f, 2.0)); } },
        { "presets", [] (int b, auto set) { set (mv::ids::verbAlgo, (float) ((int) (b / blocksPerSecond) % 27)); } },
    };
    return table;
}
} // namespace

int main (int argc, char** argv)
{
    const int blocks = argc > 1 ? std::atoi (argv[1]) : 200;
    const std::string motionName = argc > 2 ? argv[2] : "rest";
    // "plain": the plain x86-64 build of the chain even where the CPU has AVX2.
    const bool plainBuild = argc > 3 && std::string (argv[3]) == "plain";
    const auto found = motions().find (motionName);
    if (found == motions().end())
    {
        std::fprintf (stderr, "unknown motion '%s'\n", motionName.c_str());
        return 2;
    }
    HeadlessMorvane plate;
    plate.useAvx2 (! plainBuild);
    plate.prepare (48000.0, blockSize, 2);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (1);
    // A host sends a value when it changes.
    auto set = [&plate] (const char* id, float value) {
        const auto* parameter = plate.findParameter (id);
        if (parameter->getValue() != parameter->convertTo0to1 (value))
            plate.setValue (id, value);
    };
    for (int b = 0; b < blocks; ++b)
    {
        found->second (b, set);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));
        CALLGRIND_TOGGLE_COLLECT;
        plate.process (block);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS;
    }
    std::printf ("%d blocks of %d samples, %s, %s\n", blocks, blockSize, motionName.c_str(), plainBuild ? "plain x86-64" : "fastest build");
    return 0;
}
