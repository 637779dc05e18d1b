// Built only into the AVX2 copy of the DSP library: its one entry point. Every
// other symbol of that copy is made local to it, so the two builds never mix.
#include "MorvaneChain.h"

extern "C" __attribute__ ((visibility ("default"))) void morvane_chain_process_avx2 (
    MorvaneChain& chain, juce::AudioBuffer<float>& buffer, int inputChannels, int outputChannels,
    const ChainSettings& settings) noexcept
{
    chain.process (buffer, inputChannels, outputChannels, settings);
}
