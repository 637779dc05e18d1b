#include "RenderJob.h"

#include "PluginProcessor.h"
#include "PresetNames.h"
#include "UnitFloatParameter.h"
#include "AudioFileLayout.h"
#include "Float64WavReader.h"
#include "PartialFiles.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
juce::RangedAudioParameter* findParameter (MorvaneAudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == id)
            return ranged;
    return nullptr;
}

bool isNumber (const juce::String& text)
{
    auto t = text.trim();
    if (t.startsWithChar ('-') || t.startsWithChar ('+'))
        t = t.substring (1);
    return t.isNotEmpty() && t.containsOnly ("0123456789.eE-+") && t.containsAnyOf ("0123456789");
}

int presetIndex (const juce::String& preset)
{
    if (preset.containsOnly ("0123456789") && preset.isNotEmpty())
    {
        const int index = preset.getIntValue();
        return index < mv::numPlatePresets ? index : -1;
    }
    for (int i = 0; i < mv::numPlatePresets; ++i)
        if (preset.equalsIgnoreCase (juce::String (mv::platePresetNames[(size_t) i].data(), mv::platePresetNames[(size_t) i].size())))
            return i;
    return -1;
}

// Checks a value typed for a parameter; returns an error message, or empty.
juce::String checkValue (juce::RangedAudioParameter& parameter, const juce::String& text, float& value)
{
    const auto id = parameter.getParameterID();
    const auto& range = parameter.getNormalisableRange();
    if (! isNumber (text))
        return "the value '" + text + "' for " + id + " is not a number";
    value = text.getFloatValue();
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr && value != std::floor (value))
        return "the value " + text + " for " + id + " is not a whole number (it picks an entry "
               + juce::String (range.start) + " to " + juce::String (range.end) + ")";
    if (value < range.start || value > range.end)
        return "the value " + text + " for " + id + " is outside its range " + juce::String (range.start) + " to "
               + juce::String (range.end);
    return {};
}

// The parameter a user may set by this ID; else an error message.
juce::RangedAudioParameter* settableParameter (MorvaneAudioProcessor& processor, const juce::String& id, juce::String& error)
{
    auto* parameter = findParameter (processor, id);
    if (parameter == nullptr)
        error = "unknown parameter '" + id + "' (see --list-params)";
    else if (! parameter->isAutomatable())
        error = "'" + id + "' is the editor's page or an internal engine value, which presets set; it is not a setting";
    return error.isEmpty() ? parameter : nullptr;
}

juce::String withReason (const juce::String& message)
{
    return message + ": " + juce::String (std::strerror (errno));
}

void setPlain (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

class ProgressBar
{
public:
    explicit ProgressBar (bool enabled) : enabled (enabled) {}
    void show (double fraction)
    {
        if (! enabled)
            return;
        const int percent = juce::roundToInt (fraction * 100.0);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        const int filled = percent * 40 / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (40 - filled), '.').c_str(), percent);
        if (percent == 100)
            std::fprintf (stderr, "\n");
        std::fflush (stderr);
    }

private:
    bool enabled;
    int lastPercent = -1;
};
class ReaderSource : public render::Source
{
public:
    ReaderSource (std::unique_ptr<juce::AudioFormatReader> r, juce::int64 frames) : reader (std::move (r)), frames (frames) {}
    int channels() const override { return (int) reader->numChannels; }
    double sampleRate() const override { return reader->sampleRate; }
    juce::int64 length() const override { return frames; }
    bool read (juce::AudioBuffer<float>& block, juce::int64 start, int n) override
    {
        return reader->read (&block, 0, n, start, true, channels() > 1);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames;
};

class BufferSource : public render::Source
{
public:
    BufferSource (juce::AudioBuffer<float> a, double rate) : audio (std::move (a)), rate (rate) {}
    int channels() const override { return audio.getNumChannels(); }
    double sampleRate() const override { return rate; }
    juce::int64 length() const override { return audio.getNumSamples(); }
    bool read (juce::AudioBuffer<float>& block, juce::int64 start, int n) override
    {
        for (int c = 0; c < channels(); ++c)
            block.copyFrom (c, 0, audio, c, (int) start, n);
        return true;
    }

private:
    juce::AudioBuffer<float> audio;
    double rate;
};

juce::String seconds (juce::int64 frames, double rate)
{
    return juce::String ((double) frames / rate, 3) + " s";
}
} // namespace

namespace render
{
std::unique_ptr<Source> openInput (const juce::File& file, juce::String& error, juce::String& warning)
{
    if (! file.existsAsFile())
    {
        error = "the input file " + file.getFullPathName() + " does not exist";
        return nullptr;
    }
    const auto name = file.getFullPathName();
    const auto layout = inspectAudioFile (file);
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (layout.parsed && layout.isWav && layout.isFloat && layout.bitsPerSample == 64)
    {
        if (auto stream = file.createInputStream())
            reader = std::make_unique<Float64WavReader> (stream.release(), layout);
    }
    else
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        reader.reset (formats.createReaderFor (file));
    }
    if (reader == nullptr)
    {
        error = "cannot read " + name + " as WAV, AIFF or FLAC";
        if (layout.parsed)
            error << " (" << layout.bitsPerSample << "-bit " << (layout.isFloat ? "float" : "integer") << " samples)";
        return nullptr;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = "the input has " + juce::String (reader->numChannels) + " channels; mono or stereo is needed";
        return nullptr;
    }
    if (reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
    {
        error = "the input's sample rate or length is not usable";
        return nullptr;
    }

    // A WAV or AIFF cut short (a crashed recording, a copy that stopped) is
    // rendered as far as it goes, not padded with silence its header promised.
    auto frames = reader->lengthInSamples;
    if (layout.parsed && layout.presentFrames < std::min (frames, layout.declaredFrames))
    {
        warning = name + " is cut short: its header promises " + seconds (layout.declaredFrames, reader->sampleRate)
                  + " but the file holds " + seconds (layout.presentFrames, reader->sampleRate)
                  + "; rendering what is there";
        frames = layout.presentFrames;
    }
    if (frames == 0)
    {
        error = "the input " + name + " holds no audio";
        return nullptr;
    }
    return std::make_unique<ReaderSource> (std::move (reader), frames);
}

std::unique_ptr<Source> bufferSource (juce::AudioBuffer<float> audio, double sampleRate)
{
    return std::make_unique<BufferSource> (std::move (audio), sampleRate);
}

juce::String configure (MorvaneAudioProcessor& processor, const RenderOptions& options, std::vector<AutomationLane>& lanes)
{
    if (options.stateFile != juce::File())
    {
        juce::MemoryBlock state;
        if (! options.stateFile.existsAsFile() || ! options.stateFile.loadFileAsData (state))
            return withReason ("cannot read the state file " + options.stateFile.getFullPathName());
        // The plug-in ignores a damaged state quietly, as a host expects; a user who
        // named the file wants to hear that it was not one.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (xml == nullptr || ! xml->hasTagName ("PARAMS"))
            return "the state file " + options.stateFile.getFullPathName()
                   + " is not a Morvane state (damaged, or another kind of file)";
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    if (options.preset.isNotEmpty())
    {
        const int index = presetIndex (options.preset);
        if (index < 0)
            return "unknown preset '" + options.preset + "' (see --list-presets)";
        setPlain (*findParameter (processor, "verbAlgo"), (float) index);
    }

    for (const auto& id : options.settingOrder)
    {
        juce::String error;
        auto* parameter = settableParameter (processor, id, error);
        float value = 0.0f;
        if (parameter == nullptr || (error = checkValue (*parameter, options.settings[id], value)).isNotEmpty())
            return error;
        setPlain (*parameter, value);
    }

    lanes.clear();
    for (const auto& id : options.automationOrder)
    {
        juce::String error;
        AutomationLane lane;
        lane.parameter = settableParameter (processor, id, error);
        std::vector<std::pair<double, juce::String>> points;
        if (lane.parameter == nullptr || (error = parseAutomationPoints (options.automation[id], points)).isNotEmpty())
            return error;
        lane.stepped = dynamic_cast<juce::AudioParameterChoice*> (lane.parameter) != nullptr;
        for (const auto& [time, text] : points)
        {
            float value = 0.0f;
            if ((error = checkValue (*lane.parameter, text, value)).isNotEmpty())
                return error;
            lane.points.emplace_back (time, value);
        }
        lanes.push_back (std::move (lane));
    }
    return {};
}

juce::String process (MorvaneAudioProcessor& processor, Source& source, juce::int64 tailFrames, int blockSize,
                      const std::vector<AutomationLane>& lanes, const BlockWriter& write, bool showProgress)
{
    const int inputChannels = source.channels();
    const double sampleRate = source.sampleRate();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto inputLength = source.length();
    const auto length = inputLength + tailFrames;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    ProgressBar progress (showProgress);
    juce::String error;
    for (juce::int64 start = 0; start < length && error.isEmpty(); start += blockSize)
    {
        const int n = (int) std::min<juce::int64> (blockSize, length - start);
        // One setting per block, at the block's first sample, as hosts send them.
        for (const auto& lane : lanes)
            if (const auto value = lane.valueAt ((double) start / sampleRate))
                lane.parameter->setValueNotifyingHost (lane.parameter->convertTo0to1 (*value));

        block.setSize (2, n, false, false, true);
        block.clear();
        if (start < inputLength && ! source.read (block, start, (int) std::min<juce::int64> (n, inputLength - start)))
            error = "reading the input failed";
        processor.processBlock (block, midi);
        if (error.isEmpty())
            error = write (block);
        progress.show ((double) (start + n) / (double) length);
    }
    processor.releaseResources();
    return error;
}

namespace
{
// A temporary name beside the target, renamed into place at the end, so a failed
// or interrupted run leaves neither a half file nor the target changed.
juce::File partialFor (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + ".partial-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
}

juce::String because (const juce::String& message, const FileSink& sink)
{
    return sink.error().isEmpty() ? message : message + ": " + sink.error();
}

// Closes the sink and puts the file in place; returns an error message, or empty.
juce::String moveIntoPlace (FileSink& sink, juce::File& partial, const juce::File& target, partial_files::Slot slot,
                            const juce::String& what)
{
    if (! sink.close())
        return because ("writing " + what + " failed", sink);
    if (std::rename (partial.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return withReason ("cannot replace " + what);
    partial_files::forget (slot);
    partial = juce::File();
    return {};
}

void removePartial (juce::File& partial, partial_files::Slot slot)
{
    if (partial == juce::File())
        return;
    partial.deleteFile();
    partial_files::forget (slot);
}
} // namespace

OutputFile::~OutputFile()
{
    writer.reset();
    sink.reset();
    removePartial (partial, partial_files::audio);
}

juce::String OutputFile::open (const juce::File& file, const juce::String& formatName, const juce::String& bits, double sampleRate)
{
    target = file;
    if (! target.getParentDirectory().isDirectory())
        return "cannot write " + target.getFullPathName() + ": its folder does not exist";

    std::unique_ptr<juce::AudioFormat> format;
    if (formatName == "flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (formatName == "aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    const int bitDepth = bits == "16" ? 16 : (bits == "24" ? 24 : 32);

    partial = partialFor (target);
    partial_files::watch (partial_files::audio, partial);
    sink = std::make_unique<FileSink> (partial);
    if (! sink->isOpen())
        return because ("cannot write " + target.getFullPathName(), *sink);
    auto stream = sink->stream();
    writer.reset (format->createWriterFor (stream.get(), sampleRate, 2, bitDepth, {}, 0));
    if (writer == nullptr)
        return "cannot write " + formatName + " at " + bits + " bits and " + juce::String (sampleRate) + " Hz";
    stream.release(); // the writer owns it now
    return {};
}

juce::String OutputFile::write (const juce::AudioBuffer<float>& audio)
{
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || sink->error().isNotEmpty())
        return because ("writing " + target.getFullPathName() + " failed", *sink);
    return {};
}

juce::String OutputFile::finish()
{
    writer.reset(); // writes the header's final sizes
    return moveIntoPlace (*sink, partial, target, partial_files::audio, target.getFullPathName());
}

StateFile::~StateFile()
{
    sink.reset();
    removePartial (partial, partial_files::state);
}

juce::String StateFile::open (const juce::File& file)
{
    target = file;
    if (! target.getParentDirectory().isDirectory())
        return "cannot write the state file " + target.getFullPathName() + ": its folder does not exist";
    partial = partialFor (target);
    partial_files::watch (partial_files::state, partial);
    sink = std::make_unique<FileSink> (partial);
    if (! sink->isOpen())
        return because ("cannot write the state file " + target.getFullPathName(), *sink);
    return {};
}

juce::String StateFile::finish (MorvaneAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    sink->stream()->write (state.getData(), state.getSize());
    return moveIntoPlace (*sink, partial, target, partial_files::state, "the state file " + target.getFullPathName());
}

juce::AudioBuffer<float> unitImpulse()
{
    juce::AudioBuffer<float> impulse (2, 1);
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    return impulse;
}

juce::AudioBuffer<float> demoPhrase (double sampleRate)
{
    const int length = (int) (4.0 * sampleRate);
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    juce::Random random (2026);
    const double beat = 0.5; // 120 bpm
    const double pitches[] = { 220.0, 277.18, 329.63, 440.0, 329.63, 277.18, 246.94, 164.81 };
    for (int step = 0; step < 8; ++step)
    {
        const int start = (int) (step * beat * sampleRate);
        const float pan = step % 2 == 0 ? 0.35f : 0.65f;
        for (int i = 0; start + i < length && i < (int) (0.45 * sampleRate); ++i)
        {
            const double t = i / sampleRate;
            // A pluck: a few partials with a fast decay, and a short noise click.
            double pluck = 0.0;
            for (int partial = 1; partial <= 4; ++partial)
                pluck += std::sin (2.0 * M_PI * pitches[step] * partial * t) * std::exp (-t * (6.0 + 4.0 * partial)) / partial;
            const double click = i < (int) (0.004 * sampleRate) ? (random.nextFloat() * 2.0 - 1.0) * std::exp (-t * 900.0) : 0.0;
            const float sample = (float) (0.45 * pluck + 0.5 * click);
            audio.addSample (0, start + i, sample * (1.0f - pan));
            audio.addSample (1, start + i, sample * pan);
        }
    }
    return audio;
}

void setPeakLevel (juce::AudioBuffer<float>& audio, float decibels)
{
    const float peak = audio.getMagnitude (0, audio.getNumSamples());
    if (peak > 0.0f)
        audio.applyGain (juce::Decibels::decibelsToGain (decibels) / peak);
}

juce::String presetList()
{
    juce::String text;
    for (int i = 0; i < mv::numPlatePresets; ++i)
        text << juce::String (i).paddedLeft (' ', 2) << "  " << juce::String (mv::platePresetNames[(size_t) i].data(), mv::platePresetNames[(size_t) i].size()) << "\n";
    return text;
}

// The unit --set and --automate values are in.
juce::String unitOf (const juce::RangedAudioParameter& parameter)
{
    auto* withUnit = dynamic_cast<const UnitFloatParameter*> (&parameter);
    return withUnit != nullptr ? mv::valueText::baseUnit (withUnit->getUnit()) : juce::String();
}

juce::String parameterList (MorvaneAudioProcessor& processor)
{
    juce::String text;
    text << juce::String ("ID").paddedRight (' ', 15) << juce::String ("NAME").paddedRight (' ', 16)
         << juce::String ("RANGE").paddedRight (' ', 16) << juce::String ("DEFAULT").paddedRight (' ', 10) << "UNIT\n";
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ! ranged->isAutomatable())
            continue; // the editor's page and internal engine values are nobody's to set
        const auto& range = ranged->getNormalisableRange();
        text << ranged->getParameterID().paddedRight (' ', 15) << ranged->getName (100).paddedRight (' ', 16)
             << (juce::String (range.start) + " to " + juce::String (range.end)).paddedRight (' ', 16)
             << juce::String (range.convertFrom0to1 (ranged->getDefaultValue())).paddedRight (' ', 10)
             << unitOf (*ranged) << "\n";
    }
    return text;
}
} // namespace render
