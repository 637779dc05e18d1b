#pragma once

#include "Automation.h"
#include "Destination.h"
#include "FileSink.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "PartialFiles.h"

#include <functional>
#include <memory>

class HeadlessMorvane;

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

// The sample rates a render takes, checked before anything is allocated for one.
inline constexpr double lowestSampleRate = 8000.0, highestSampleRate = 768000.0;

// Opens an input file of WAV, AIFF or FLAC, told apart by their content, not their
// names. A file cut short, damaged or with no length in its header gives a warning
// and is read as far as it goes; one with no audio, or one we cannot read, gives
// an error. `name` is how messages call it.
std::unique_ptr<Source> openInput (const juce::File&, const juce::String& name, juce::String& error, juce::String& warning);
std::unique_ptr<Source> bufferSource (juce::AudioBuffer<float>, double sampleRate);

// Applies --state, --preset and --set, and resolves the --automate lanes. Returns
// an error message, or empty; `usageMistake` tells a mistake in what was typed (an
// unknown preset or parameter, a bad value) from a failure (an unreadable state).
juce::String configure (HeadlessMorvane&, const RenderOptions&, std::vector<AutomationLane>& lanes,
                        bool& usageMistake);

// The longest ring-out the settings reach during the render: the plug-in's tail at
// the start and at every automation point up to the end of the input, and at that
// end (a preset lane counts with its values). Points after the input has ended
// only move settings while the tail rings: they do not lengthen it.
double automatedTailSeconds (HeadlessMorvane&, const std::vector<AutomationLane>& lanes, double inputSeconds);

// What a render met on its way, for the closing warnings.
struct RenderReport
{
    juce::int64 nonFiniteInput = 0; // NaN or infinite input samples, rendered as 0
    juce::int64 clippedInput = 0;   // input samples beyond mv::inputCeiling (+60 dBFS), clipped to it
};


// Receives each rendered block; returns an error message, or empty.
using BlockWriter = std::function<juce::String (const juce::AudioBuffer<float>&)>;

// Runs the source and `tailFrames` of silence after it through the processor.
juce::String process (HeadlessMorvane&, Source&, juce::int64 tailFrames, int blockSize,
                      const std::vector<AutomationLane>& lanes, const BlockWriter& write, bool showProgress,
                      RenderReport& report);

// Where output bytes go: a file is written to a temporary file beside it (never
// more readable than the file it replaces), closed by close() and put into place
// by commit() (with the old file's permissions, owner, group and attributes; a
// file with other hard links is rewritten in place); until then (an error, a
// signal) the target is untouched and the temporary file removed. A stream (pipe,
// device, standard output) is written directly.
class OutputSink
{
public:
    ~OutputSink();
    juce::String open (const Destination&, partial_files::Slot, const juce::String& what);
    FileSink& get() noexcept { return *sink; }
    // Writes out what is buffered: the bytes are all there, the target untouched.
    juce::String close();
    // Puts a closed file in place of its target.
    juce::String commit();

private:
    Destination destination;
    juce::String what;
    partial_files::Slot slot = partial_files::audio;
    juce::File partial;
    std::unique_ptr<FileSink> sink;
};

// The rendered audio, in the format asked for; integer samples beyond full scale
// are counted (the writer clips them).
class OutputFile
{
public:
    ~OutputFile();
    juce::String open (const Destination&, const juce::String& format, const juce::String& bits, double sampleRate);
    juce::String write (const juce::AudioBuffer<float>&);
    // Finishes the file's header and writes it out; commit() puts it in place.
    juce::String close();
    juce::String commit() { return sink.commit(); }

    juce::int64 clippedSamples() const noexcept { return clipped; }
    float peak() const noexcept { return loudest; }

private:
    OutputSink sink;
    juce::String name;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool integerSamples = true;
    juce::int64 clipped = 0;
    float loudest = 0.0f;
};

// A --save-state file, opened before rendering so that a problem shows at once.
class StateFile
{
public:
    juce::String open (const Destination&);
    juce::String close (HeadlessMorvane&);
    juce::String commit() { return sink.commit(); }

private:
    OutputSink sink;
};

// A short percussive phrase: plucks and clicks over two bars, stereo.
inline constexpr double demoSeconds = 4.0;
juce::AudioBuffer<float> demoPhrase (double sampleRate);
// A unit impulse on both channels.
juce::AudioBuffer<float> unitImpulse();
// Scales a render so that its peak sits at the given level (the demo: about -3 dBFS,
// as loud as what else a listener plays).
void setPeakLevel (juce::AudioBuffer<float>& audio, float decibels);

juce::String presetList();
juce::String parameterList (HeadlessMorvane&);
} // namespace render
