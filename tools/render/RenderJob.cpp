#include "RenderJob.h"

#include "PluginProcessor.h"
#include "PresetNames.h"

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
} // namespace

namespace render
{
juce::String configure (MorvaneAudioProcessor& processor, const RenderOptions& options)
{
    if (options.stateFile != juce::File())
    {
        juce::MemoryBlock state;
        if (! options.stateFile.existsAsFile() || ! options.stateFile.loadFileAsData (state))
            return "cannot read the state file " + options.stateFile.getFullPathName();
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
        auto* parameter = findParameter (processor, id);
        if (parameter == nullptr)
            return "unknown parameter '" + id + "' (see --list-params)";
        if (! parameter->isAutomatable())
            return "'" + id + "' is the editor's page or an internal engine value, which presets set; it is not a setting";
        const auto text = options.settings[id];
        const auto& range = parameter->getNormalisableRange();
        if (! isNumber (text))
            return "the value '" + text + "' for " + id + " is not a number";
        const float value = text.getFloatValue();
        if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr && value != std::floor (value))
            return "the value " + text + " for " + id + " is not a whole number (it picks an entry "
                   + juce::String (range.start) + " to " + juce::String (range.end) + ")";
        if (value < range.start || value > range.end)
            return "the value " + text + " for " + id + " is outside its range " + juce::String (range.start) + " to "
                   + juce::String (range.end);
        setPlain (*parameter, value);
    }
    return {};
}

juce::String readInput (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    if (! file.existsAsFile())
        return "the input file " + file.getFullPathName() + " does not exist";
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return "cannot read " + file.getFullPathName() + " as WAV, AIFF or FLAC";
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return "the input has " + juce::String (reader->numChannels) + " channels; mono or stereo is needed";
    if (reader->sampleRate <= 0.0 || reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max())
        return "the input's sample rate or length is not usable";
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return {};
}

juce::AudioBuffer<float> process (MorvaneAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                  double sampleRate, double tailSeconds, int blockSize, bool showProgress)
{
    const int inputChannels = input.getNumChannels();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const int length = input.getNumSamples() + (int) std::ceil (tailSeconds * sampleRate);
    juce::AudioBuffer<float> output (2, length);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    ProgressBar progress (showProgress);
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        block.setSize (2, n, false, false, true);
        block.clear();
        for (int c = 0; c < inputChannels; ++c)
            if (start < input.getNumSamples())
                block.copyFrom (c, 0, input, c, start, std::min (n, input.getNumSamples() - start));
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, block, c, 0, n);
        progress.show ((double) (start + n) / length);
    }
    processor.releaseResources();
    return output;
}

juce::String writeOutput (const juce::AudioBuffer<float>& audio, double sampleRate, const RenderOptions& options)
{
    const auto& target = options.output;
    if (! target.getParentDirectory().isDirectory())
        return "cannot write " + target.getFullPathName() + ": its folder does not exist";

    // Written beside the target and renamed at the end, so a failed run leaves no half file.
    const auto partial = target.getSiblingFile ("." + target.getFileName() + ".partial-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
    std::unique_ptr<juce::AudioFormat> format;
    if (options.format == "flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (options.format == "aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    const int bits = options.bits == "16" ? 16 : (options.bits == "24" ? 24 : 32);

    {
        auto stream = partial.createOutputStream();
        if (stream == nullptr)
            return "cannot write " + target.getFullPathName();
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, 2, bits, {}, 0));
        if (writer == nullptr)
        {
            stream.reset();
            partial.deleteFile();
            return "cannot write " + options.format + " at " + options.bits + " bits and " + juce::String (sampleRate) + " Hz";
        }
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            writer.reset();
            partial.deleteFile();
            return "writing " + target.getFullPathName() + " failed";
        }
    }
    if (! partial.moveFileTo (target))
    {
        partial.deleteFile();
        return "cannot replace " + target.getFullPathName();
    }
    return {};
}

juce::String saveState (MorvaneAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto partial = file.getSiblingFile ("." + file.getFileName() + ".partial");
    if (! file.getParentDirectory().isDirectory() || ! partial.replaceWithData (state.getData(), state.getSize())
        || ! partial.moveFileTo (file))
    {
        partial.deleteFile();
        return "cannot write the state file " + file.getFullPathName();
    }
    return {};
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

juce::String parameterList (MorvaneAudioProcessor& processor)
{
    juce::String text;
    text << juce::String ("ID").paddedRight (' ', 15) << juce::String ("NAME").paddedRight (' ', 13)
         << juce::String ("RANGE").paddedRight (' ', 16) << juce::String ("DEFAULT").paddedRight (' ', 10) << "UNIT\n";
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ! ranged->isAutomatable())
            continue; // the editor's page and internal engine values are nobody's to set
        const auto& range = ranged->getNormalisableRange();
        text << ranged->getParameterID().paddedRight (' ', 15) << ranged->getName (100).paddedRight (' ', 13)
             << (juce::String (range.start) + " to " + juce::String (range.end)).paddedRight (' ', 16)
             << juce::String (range.convertFrom0to1 (ranged->getDefaultValue())).paddedRight (' ', 10)
             << ranged->getLabel() << "\n";
    }
    return text;
}
} // namespace render
