// Instructions per processBlock, block by block, under callgrind: a host's DSP
// meter and its dropouts follow the dearest block, not the average.
// Run through scripts/bench.sh (valgrind --tool=callgrind --collect-atstart=no).
#include "PluginProcessor.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    const int blocks = argc > 1 ? std::atoi (argv[1]) : 200;
    constexpr int blockSize = 512;
    juce::ScopedJuceInitialiser_GUI juce;
    MorvaneAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));
        CALLGRIND_TOGGLE_COLLECT;
        processor.processBlock (block, midi);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS;
    }
    std::printf ("%d blocks of %d samples\n", blocks, blockSize);
    return 0;
}
