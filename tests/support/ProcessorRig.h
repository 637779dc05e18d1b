#pragma once

#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A processor as a host would drive it: prepared, fed blocks, parameters set
// through their normalised interface.
struct ProcessorRig
{
    explicit ProcessorRig (double rate = 48000.0, int block = 512, bool monoInput = false)
        : blockSize (block), sampleRate (rate)
    {
        if (monoInput)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            processor->setBusesLayout (layout);
        }
        processor->prepareToPlay (sampleRate, blockSize);
    }

    // Prepares again, as a host does before playback: every control starts at its setting.
    void prepare() { processor->prepareToPlay (sampleRate, blockSize); }

    void set (const char* id, float plainValue)
    {
        auto* parameter = processor->apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float get (const char* id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    // Renders `blocks` blocks; `input(block, buffer)` fills each block first.
    template <typename Input>
    juce::AudioBuffer<float> render (int blocks, Input&& input)
    {
        juce::AudioBuffer<float> out (2, blocks * blockSize), block (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            block.clear();
            input (b, block);
            process (block);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, b * blockSize, block, c, 0, blockSize);
        }
        return out;
    }

    // Noise for the first `burstBlocks` blocks, then silence.
    juce::AudioBuffer<float> renderBurst (int blocks, int burstBlocks = 4, float amplitude = 0.5f)
    {
        juce::Random random (11);
        return render (blocks, [&] (int b, juce::AudioBuffer<float>& buffer) {
            if (b < burstBlocks)
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
        });
    }

    std::unique_ptr<MorvaneAudioProcessor> processor = std::make_unique<MorvaneAudioProcessor>();
    int blockSize;
    double sampleRate;
};
