#pragma once

#include "ChainSettingFields.h"
#include "ChainSettings.h"
#include "MorvaneChain.h"
#include "PlateParams.h"
#include "QuietMessageThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

class MorvaneAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener,
                              private juce::AsyncUpdater
{
public:
    MorvaneAudioProcessor();
    ~MorvaneAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // The factory preset Algorithm holds, and whether any value it wrote has been
    // changed since (the editor marks its preset box). Message thread.
    int getPresetIndex() const noexcept;
    bool presetIsModified() const;
    // Loads the current preset again, as choosing it anew does.
    void reloadPreset();
    // What choosing a preset in the editor's menu does: Algorithm moves to it
    // (loading its values), or, for the preset in use, its edited values return.
    void choosePreset (int index);
    // The IDs of the parameters a preset writes.
    static std::vector<juce::String> presetParameterIds();

    // The plate record as the audio thread holds it (read it between blocks only).
    const PlateParams& getPlateParams() const noexcept { return chain.plateParams(); }
    // True while silence in and a silent reverb let the chain skip its work.
    bool isIdle() const noexcept { return chain.isIdle(); }

private:
    bool presetsArePrograms() const noexcept;

    // Raw parameter values the chain reads once per block, looked up once here.
    struct ChainParameters
    {
        explicit ChainParameters (juce::AudioProcessorValueTreeState&);
        // All of them, between two looks at the restore counter.
        ChainSettings read (const mv::AudioThreadRequests&) const noexcept;
        std::array<std::atomic<float>*, mv::numChainSettingFields> values;
    };

    void loadPreset (int index);
    // Tells the host, from the message thread, the values a preset has written:
    // wrappers drop edits made while the host itself is setting a parameter.
    void handleAsyncUpdate() override;
    void reapplySavedValues (const juce::XmlElement& state);

public:
    juce::AudioProcessorValueTreeState apvts;

private:
    ChainParameters chainParameters;
    MorvaneChain chain;
    mv::AudioThreadRequests& requests = chain.requests();
    std::atomic<int> presetsLoaded { 0 };

    // Only inside a host: JUCE's plug-in message thread exists there alone.
    std::optional<juce::SharedResourcePointer<QuietMessageThread>> quietMessageThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvaneAudioProcessor)
};
