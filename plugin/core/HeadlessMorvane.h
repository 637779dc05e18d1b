#pragma once

#include "ChainSettingFields.h"
#include "MorvaneChain.h"
#include "ParameterTable.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <map>
#include <vector>

// The plug-in without a host or a window, for the renderer and the benchmarks:
// the same parameters, preset reactions, saved state and chain as the plug-in
// in a host, on one thread. Values, states and samples equal the plug-in's for
// the same calls: setting a parameter here is a host setting it through its
// normalised interface, and the state is read and written as the framework's
// parameter state does (the order of its children, values kept as saved until
// they change).
class HeadlessMorvane
{
public:
    HeadlessMorvane();

    struct Parameter
    {
        const mv::ParameterInfo* info = nullptr;
        juce::NormalisableRange<float> range;
        float value = 0.0f; // the parameter's own value
        float raw = 0.0f;   // what the chain reads
        bool needsFlush = true, reactionPending = true;
        juce::ValueTree tree;

        float convertTo0to1 (float plain) const noexcept;
        float convertFrom0to1 (float normalised) const noexcept;
        float getValue() const noexcept { return convertTo0to1 (value); }
    };

    // In host order.
    const std::vector<Parameter>& getParameters() const noexcept { return parameters; }
    const Parameter* findParameter (juce::StringRef id) const noexcept;
    float getRawValue (juce::StringRef id) const noexcept;
    // As a host sets a plain value (normalised first); unknown IDs do nothing.
    void setValue (juce::StringRef id, float plain);

    void getState (juce::MemoryBlock& destination);
    // A damaged or foreign block is ignored quietly, as the plug-in does.
    void setState (const void* data, int sizeInBytes);

    void prepare (double sampleRate, int maximumBlockSize, int inputChannels);
    // A stereo block (channel 1 is replaced for a mono input).
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    double getTailLengthSeconds() const noexcept;

    const PlateParams& getPlateParams() const noexcept { return chain.plateParams(); }
    // The chain's AVX2 build where the CPU has it (the default), or plain x86-64.
    void useAvx2 (bool wanted) noexcept { chain.useAvx2 (wanted); }

private:
    Parameter* find (juce::StringRef id) noexcept;
    void setNormalised (Parameter&, float normalised);
    void loadPreset (int index);
    void replaceState (const juce::ValueTree&);
    void connect (juce::ValueTree child);
    void flush();
    void reapplySavedValues (const juce::XmlElement&);
    ChainSettings readSettings() const noexcept;

    std::vector<Parameter> parameters;
    std::map<juce::String, size_t> byId; // the framework's order for new children
    std::array<size_t, mv::numChainSettingFields> settingIndices {};
    juce::ValueTree state;
    MorvaneChain chain;
    int inputs = 2;
    int presetsLoaded = 0;
};
