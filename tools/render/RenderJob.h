#pragma once

#include "Automation.h"
#include "FileSink.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

class MorvaneAudioProcessor;

namespace render
{
// Audio a render reads block by block: a file, or audio made here.
class Source
{
public:
    virtual ~Source() = default;
    virtual int channels() const = 0;
    virtual double sampleRate() const = 0;
    virtual juce::int64 length() const = 0;
    // Fills channels 0 ... channels() - 1 of `block` with n samples from `start`.
    virtual bool read (juce::AudioBuffer<float>& block, juce::int64 start, int n) = 0;
};

// Opens an input file; a file cut short gives a warning and is read as far as it
// goes; one with no audio, or one we cannot read, gives an error.
std::unique_ptr<Source> openInput (const juce::File&, juce::String& error, juce::String& warning);
std::unique_ptr<Source> bufferSource (juce::AudioBuffer<float>, double sampleRate);

// Applies --state, --preset and --set, and resolves the --automate lanes. Returns
// an error message, or empty.
juce::String configure (MorvaneAudioProcessor&, const RenderOptions&, std::vector<AutomationLane>& lanes);

// Receives each rendered block; returns an error message, or empty.
using BlockWriter = std::function<juce::String (const juce::AudioBuffer<float>&)>;

// Runs the source and `tailFrames` of silence after it through the processor.
juce::String process (MorvaneAudioProcessor&, Source&, juce::int64 tailFrames, int blockSize,
                      const std::vector<AutomationLane>& lanes, const BlockWriter& write, bool showProgress);

// An output written to a temporary file beside the target, renamed into place by
// finish(); until then (an error, a signal) the target is untouched and the
// temporary file removed.
class OutputFile
{
public:
    ~OutputFile();
    juce::String open (const juce::File& target, const juce::String& format, const juce::String& bits, double sampleRate);
    juce::String write (const juce::AudioBuffer<float>&);
    juce::String finish();

private:
    juce::File target, partial;
    std::unique_ptr<FileSink> sink;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

// A --save-state file, opened before rendering so that a problem shows at once.
class StateFile
{
public:
    ~StateFile();
    juce::String open (const juce::File& target);
    juce::String finish (MorvaneAudioProcessor&);

private:
    juce::File target, partial;
    std::unique_ptr<FileSink> sink;
};

// A short percussive phrase: plucks and clicks over two bars, stereo.
juce::AudioBuffer<float> demoPhrase (double sampleRate);
// A unit impulse on both channels.
juce::AudioBuffer<float> unitImpulse();
// Scales a render so that its peak sits at the given level (the demo: about -3 dBFS,
// as loud as what else a listener plays).
void setPeakLevel (juce::AudioBuffer<float>& audio, float decibels);

juce::String presetList();
juce::String parameterList (MorvaneAudioProcessor&);
} // namespace render
