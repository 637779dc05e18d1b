// Runs the built LV2 bundle through lilv, as jalv or Ardour do, on SECONDS of
// 48 kHz stereo in 512-sample blocks: digital silence, or noise with "noise".
// scripts/bench.sh counts the instructions inside the plug-in's run() with
// callgrind.
#include "host/lilv/LilvHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: morvane_lv2_cost SECONDS [noise]\n");
        return 2;
    }
    const double seconds = std::atof (argv[1]);
    const bool noise = argc > 2 && std::strcmp (argv[2], "noise") == 0;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    lilvhost::Host host (MORVANE_LV2_BUNDLE_FOLDER, "https://ostrelle.audio/plugins/morvane");
    if (! host.foundPlugin())
        return 1;
    auto instance = host.instantiate (sampleRate, blockSize);
    if (instance == nullptr || ! instance->isValid())
        return 1;
    instance->activate();

    std::vector<float> left (blockSize), right (blockSize);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> level (-0.3f, 0.3f);
    const long blocks = (long) (seconds * sampleRate / blockSize);
    for (long block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = noise ? level (random) : 0.0f;
            right[(size_t) i] = noise ? level (random) : 0.0f;
        }
        instance->run (left.data(), right.data(), blockSize);
    }
    instance->deactivate();
    return 0;
}
