#include "RenderJob.h"

#include "HeadlessMorvane.h"
#include "PresetNames.h"
#include "StateDocument.h"
#include "AudioFileLayout.h"
#include "FlacProbe.h"
#include "InputGuard.h"
#include "Float64WavReader.h"
#include "PatchedHeaderStream.h"
#include "StreamingWavWriter.h"
#include "ParameterIds.h"
#include "PlatePresets.h"
#include "PartialFiles.h"
#include "StrictNumbers.h"
#include "TailLength.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Parameter = HeadlessMorvane::Parameter;

int presetIndex (const juce::String& preset)
{
    if (preset.containsOnly ("0123456789") && preset.isNotEmpty())
        return (int) strict::whole (preset, 0, mv::numPlatePresets - 1).value_or (-1);
    for (int i = 0; i < mv::numPlatePresets; ++i)
        if (preset.equalsIgnoreCase (juce::String (mv::platePresetNames[(size_t) i].data(), mv::platePresetNames[(size_t) i].size())))
            return i;
    return -1;
}

// Checks a value typed for a parameter; returns an error message, or empty.
juce::String checkValue (const Parameter& parameter, const juce::String& text, float& value)
{
    const juce::String id (parameter.info->id);
    const auto& range = parameter.range;
    const auto number = strict::decimal (text.trim());
    if (! number)
        return "the value '" + text + "' for " + id + " is not a number";
    value = (float) *number;
    if (parameter.info->isChoice() && value != std::floor (value))
        return "the value " + text + " for " + id + " is not a whole number (it picks an entry "
               + juce::String (range.start) + " to " + juce::String (range.end) + ")";
    if (value < range.start || value > range.end)
        return "the value " + text + " for " + id + " is outside its range " + juce::String (range.start) + " to "
               + juce::String (range.end);
    return {};
}

// The parameter a user may set by this ID; else an error message.
const Parameter* settableParameter (const HeadlessMorvane& plate, const juce::String& id, juce::String& error)
{
    const auto* parameter = plate.findParameter (id);
    if (parameter == nullptr)
        error = "unknown parameter '" + id + "' (see --list-params)";
    else if (! parameter->info->automatable)
        error = "'" + id + "' is the editor's page or an internal engine value, which presets set; it is not a setting";
    return error.isEmpty() ? parameter : nullptr;
}

juce::String withReason (const juce::String& message)
{
    return message + ": " + juce::String (std::strerror (errno));
}

class ProgressBar
{
public:
    explicit ProgressBar (bool shown) : enabled (shown) {}
    void show (double fraction)
    {
        if (! enabled)
            return;
        const int percent = juce::roundToInt (fraction * 100.0);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        // As wide as the terminal allows ("[", "] ", "100%"): a wider line would wrap
        // and smear; a very narrow one gets the number alone.
        winsize size {};
        const int columns = ::ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
        const int width = std::min (40, columns - 8);
        if (width < 4)
        {
            std::fprintf (stderr, "\r%3d%%", percent);
        }
        else
        {
            const int filled = percent * width / 100;
            std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                          std::string ((size_t) (width - filled), '.').c_str(), percent);
        }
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
    ReaderSource (std::unique_ptr<juce::AudioFormatReader> r, juce::int64 frameCount) : reader (std::move (r)), frames (frameCount) {}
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
    BufferSource (juce::AudioBuffer<float> a, double audioRate) : audio (std::move (a)), rate (audioRate) {}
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
namespace
{
juce::String hertz (double rate)
{
    // A damaged header can say anything: beyond a terahertz the number is not a rate.
    if (! std::isfinite (rate) || rate < 0.0 || rate > 1.0e12)
        return "an unreadable rate";
    return juce::String ((juce::int64) std::llround (rate)) + " Hz";
}

// The sample widths the readers take: whole bytes, as sox does (12 or 20-bit PCM
// would be read with the wrong frame size), and float of 32 or 64 bits.
juce::String refuseSampleWidth (const AudioFileLayout& layout, const juce::String& name)
{
    if (layout.isFloat && layout.bitsPerSample != 32 && layout.bitsPerSample != 64)
        return name + " holds " + juce::String (layout.bitsPerSample)
               + "-bit float samples; morvane-render reads 32 and 64-bit float WAV";
    if (! layout.isFloat && (layout.bitsPerSample < 8 || layout.bitsPerSample > 32 || layout.bitsPerSample % 8 != 0))
        return name + " holds " + juce::String (layout.bitsPerSample)
               + "-bit integer samples; morvane-render reads 8, 16, 24 and 32-bit integer samples "
                 "(convert it first, for example: sox IN -b 24 OUT.wav)";
    return {};
}

juce::String rateRefusal (double rate)
{
    return "the input's sample rate, " + hertz (rate) + ", is outside what Morvane renders (" + hertz (lowestSampleRate)
           + " to " + hertz (highestSampleRate) + ")";
}

juce::String describeWavEncoding (int tag)
{
    switch (tag)
    {
        case 6: return "A-law";
        case 7: return "mu-law";
        case 2: case 17: return "ADPCM";
        case 0x55: return "MP3";
        default: return "format " + juce::String (tag);
    }
}
} // namespace

std::unique_ptr<Source> openInput (const juce::File& file, const juce::String& name, juce::String& error, juce::String& warning)
{
    if (isFolder (file))
    {
        error = "the input " + name + " is a folder, not an audio file";
        return nullptr;
    }
    if (! file.existsAsFile())
    {
        error = "the input file " + name + " does not exist";
        return nullptr;
    }
    // What the file is, from its content: a name says nothing (a WAV called .ogg,
    // FLAC called .wav, standard input).
    const auto layout = inspectAudioFile (file);
    if (layout.parsed && layout.isWav && layout.formatTag != 1 && layout.formatTag != 3)
    {
        error = name + " is a WAV of " + describeWavEncoding (layout.formatTag)
                + " samples; morvane-render reads integer (PCM) and float WAV, AIFF and FLAC";
        return nullptr;
    }
    if (layout.dataBeforeFormat && ! layout.parsed)
    {
        error = "cannot read " + name + ": its samples come before the chunk that describes them (a damaged WAV)";
        return nullptr;
    }
    if (layout.parsed && (layout.sampleRate < lowestSampleRate || layout.sampleRate > highestSampleRate))
    {
        error = rateRefusal (layout.sampleRate);
        return nullptr;
    }
    if (layout.parsed && (layout.channels < 1 || layout.channels > 2))
    {
        error = "the input has " + juce::String (layout.channels) + " channels; mono or stereo is needed";
        return nullptr;
    }
    if (layout.parsed)
        if (error = refuseSampleWidth (layout, name); error.isNotEmpty())
            return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader;
    if (layout.parsed && layout.isWav && layout.isFloat && layout.bitsPerSample == 64)
    {
        if (auto stream = file.createInputStream())
            reader = std::make_unique<Float64WavReader> (stream.release(), layout);
    }
    else if (std::unique_ptr<juce::InputStream> stream = file.createInputStream())
    {
        // A crashed recorder's RIFF size of 0 hides every chunk from JUCE's reader:
        // it reads the file as if the header gave the file's true size.
        if (layout.parsed && layout.isWav && layout.containerSize == 0)
        {
            juce::MemoryBlock size;
            juce::MemoryOutputStream (size, false).writeInt ((int) (juce::uint32) std::min<juce::int64> (0xffffffffLL, stream->getTotalLength() - 8));
            stream = std::make_unique<PatchedHeaderStream> (std::move (stream), 4, std::move (size));
        }
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        reader.reset (formats.createReaderFor (std::move (stream)));
    }
    if (reader == nullptr)
    {
        error = "cannot read " + name + ": it is not a WAV, AIFF or FLAC file";
        if (layout.parsed)
            error = "cannot read " + name + " (" + juce::String (layout.bitsPerSample) + "-bit "
                    + (layout.isFloat ? "float" : "integer") + " samples)";
        return nullptr;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = "the input has " + juce::String (reader->numChannels) + " channels; mono or stereo is needed";
        return nullptr;
    }
    if (reader->sampleRate < lowestSampleRate || reader->sampleRate > highestSampleRate || reader->lengthInSamples < 0)
    {
        error = rateRefusal (reader->sampleRate);
        return nullptr;
    }

    // A file cut short (a crashed recording, a copy that stopped) is rendered as far
    // as it goes, not padded with the silence its header promised; a header that
    // gives no length, or says "unknown", is read to the end of the file.
    auto frames = reader->lengthInSamples;
    const auto rate = reader->sampleRate;
    if (layout.parsed)
    {
        if (layout.lengthUnknown)
            frames = layout.presentFrames;
        else if (layout.declaredFrames == 0 && layout.presentFrames > 0)
            warning = name + " has no length in its header (an unfinished recording?); rendering the "
                      + seconds (layout.presentFrames, rate) + " it holds";
        else if (layout.presentFrames < layout.declaredFrames)
            warning = name + " is cut short: its header promises " + seconds (layout.declaredFrames, rate)
                      + " but the file holds " + seconds (layout.presentFrames, rate) + "; rendering what is there";
        if (layout.declaredFrames == 0 || layout.presentFrames < layout.declaredFrames)
            frames = layout.presentFrames;
        reader->lengthInSamples = frames; // the readers then read up to it, whatever the header said
    }
    else if (const auto flac = probeFlac (file); flac.isFlac && flac.damaged)
    {
        warning = name + " is damaged or cut short: " + seconds (flac.decodedFrames, rate) + " decode"
                  + (flac.declaredFrames > 0 ? " of the " + seconds (flac.declaredFrames, rate) + " it declares" : juce::String())
                  + "; rendering what is there";
        frames = flac.decodedFrames;
    }
    if (frames == 0)
    {
        error = warning.isEmpty() ? "the input " + name + " holds no audio"
                                  : "nothing in " + name + " can be read: it is damaged or cut short before its first sample";
        return nullptr;
    }
    return std::make_unique<ReaderSource> (std::move (reader), frames);
}

std::unique_ptr<Source> bufferSource (juce::AudioBuffer<float> audio, double sampleRate)
{
    return std::make_unique<BufferSource> (std::move (audio), sampleRate);
}

juce::String configure (HeadlessMorvane& plate, const RenderOptions& options, std::vector<AutomationLane>& lanes,
                        bool& usageMistake)
{
    usageMistake = false;
    if (options.stateFile != juce::File())
    {
        // A real state is a few kilobytes; reading stops well beyond that, so a
        // device or a huge file cannot fill the memory.
        constexpr size_t largestState = 1 << 20;
        juce::MemoryBlock state;
        juce::FileInputStream in (options.stateFile);
        if (isFolder (options.stateFile))
            return "the state file " + options.stateFile.getFullPathName() + " is a folder";
        if (! in.openedOk())
            return withReason ("cannot read the state file " + options.stateFile.getFullPathName());
        if (in.readIntoMemoryBlock (state, (ssize_t) largestState + 1) > largestState)
            return "the state file " + options.stateFile.getFullPathName() + " is larger than any Morvane state ("
                   + juce::String ((int) (largestState >> 20)) + " MB at most)";
        // The plug-in ignores a damaged state quietly, as a host expects; a user who
        // named the file wants to hear that it was not one.
        const auto xml = mv::state::read (state.getData(), (int) state.getSize());
        if (xml == nullptr || ! xml->hasTagName ("PARAMS"))
            return "the state file " + options.stateFile.getFullPathName()
                   + " is not a Morvane state (damaged, or another kind of file)";
        // Other plug-ins save their parameters under the same tag: a state is ours
        // when it holds our parameters, each with a number.
        int ours = 0;
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            if (plate.findParameter (child->getStringAttribute ("id")) != nullptr)
            {
                ++ours;
                const auto value = child->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN());
                if (! std::isfinite (value))
                    return "the state file " + options.stateFile.getFullPathName() + " gives "
                           + child->getStringAttribute ("id") + " a value that is not a number (a damaged state)";
            }
        if (ours == 0)
            return "the state file " + options.stateFile.getFullPathName()
                   + " is another plug-in's state: it holds none of Morvane's parameters";
        plate.setState (state.getData(), (int) state.getSize());
    }

    usageMistake = true; // from here on, every problem is in what was typed
    if (options.preset.isNotEmpty())
    {
        const int index = presetIndex (options.preset);
        if (index < 0)
            return "unknown preset '" + options.preset + "' (see --list-presets)";
        plate.setValue (mv::ids::verbAlgo, (float) index);
    }

    for (const auto& id : options.settingOrder)
    {
        juce::String error;
        const auto* parameter = settableParameter (plate, id, error);
        float value = 0.0f;
        if (parameter == nullptr || (error = checkValue (*parameter, options.settings[id], value)).isNotEmpty())
            return error;
        plate.setValue (parameter->info->id, value);
    }

    lanes.clear();
    for (const auto& id : options.automationOrder)
    {
        juce::String error;
        AutomationLane lane;
        lane.parameter = settableParameter (plate, id, error);
        std::vector<std::pair<double, juce::String>> points;
        if (lane.parameter == nullptr || (error = parseAutomationPoints (options.automation[id], points)).isNotEmpty())
            return error;
        lane.stepped = lane.parameter->info->isChoice();
        for (const auto& [time, text] : points)
        {
            float value = 0.0f;
            if ((error = checkValue (*lane.parameter, text, value)).isNotEmpty())
                return error;
            lane.points.emplace_back (time, value);
        }
        lanes.push_back (std::move (lane));
    }
    usageMistake = false;
    return {};
}

double automatedTailSeconds (HeadlessMorvane& plate, const std::vector<AutomationLane>& lanes, double inputSeconds)
{
    // The tail grows with the first three and falls with the diffusion, and lanes
    // move linearly between points, so the longest tail is at the start, at a point
    // or where the input ends.
    struct Settings { float preDelay, decay, roomSize, diffusion; };
    auto raw = [&plate] (const char* id) { return plate.getRawValue (id); };
    const Settings start { raw (mv::ids::preDelay), raw (mv::ids::decay), raw (mv::ids::roomSize), raw (mv::ids::diffusion) };
    auto tailOf = [] (const Settings& s) { return mv::tailLengthSeconds (s.preDelay, s.decay, s.roomSize, s.diffusion); };

    double longest = tailOf (start);
    std::vector<double> times { inputSeconds };
    for (const auto& timed : lanes)
        for (const auto& point : timed.points)
            if (point.first < inputSeconds)
                times.push_back (point.first);
    for (const double time : times)
    {
        auto at = start;
        // A preset writes the four first; their own lanes then move them.
        for (const auto& lane : lanes)
            if (juce::StringRef (lane.parameter->info->id) == juce::StringRef (mv::ids::verbAlgo))
                if (const auto value = lane.valueAt (time))
                {
                    const auto& row = mv::PlatePresets[(size_t) juce::jlimit (0, mv::numPlatePresets - 1, (int) *value)];
                    at = { row.preDelay, row.decay, row.roomSize * 100.0f, row.diffusion * 100.0f };
                }
        for (const auto& lane : lanes)
            if (const auto value = lane.valueAt (time))
            {
                const juce::String id (lane.parameter->info->id);
                if (id == mv::ids::preDelay)
                    at.preDelay = *value;
                else if (id == mv::ids::decay)
                    at.decay = *value;
                else if (id == mv::ids::roomSize)
                    at.roomSize = *value;
                else if (id == mv::ids::diffusion)
                    at.diffusion = *value;
            }
        longest = std::max (longest, tailOf (at));
    }
    return longest;
}

juce::String process (HeadlessMorvane& plate, Source& source, juce::int64 tailFrames, int blockSize,
                      const std::vector<AutomationLane>& lanes, const BlockWriter& write, bool showProgress,
                      RenderReport& report)
{
    const int inputChannels = source.channels();
    const double sampleRate = source.sampleRate();
    // A mono input plays through a mono input bus, anything else through a stereo one.
    plate.prepare (sampleRate, blockSize, inputChannels == 1 ? 1 : 2);

    const auto inputLength = source.length();
    const auto length = inputLength + tailFrames;
    juce::AudioBuffer<float> block (2, blockSize);
    ProgressBar progress (showProgress);
    juce::String error;
    for (juce::int64 start = 0; start < length && error.isEmpty(); start += blockSize)
    {
        const int n = (int) std::min<juce::int64> (blockSize, length - start);
        // One setting per block, at the block's first sample, as hosts send them.
        for (const auto& lane : lanes)
            if (const auto value = lane.valueAt ((double) start / sampleRate))
                plate.setValue (lane.parameter->info->id, *value);

        block.setSize (2, n, false, false, true);
        block.clear();
        if (start < inputLength && ! source.read (block, start, (int) std::min<juce::int64> (n, inputLength - start)))
            error = "reading the input failed";
        // NaN or infinity in float input would poison the reverb for good, and a
        // finite but absurd sample (a damaged float file) would swamp it for
        // seconds. Counted once per sample of the input: a mono input is read
        // into both channels.
        for (int c = 0; c < 2; ++c)
        {
            const bool counted = c < inputChannels;
            for (auto* sample = block.getWritePointer (c), *end = sample + n; sample != end; ++sample)
            {
                if (! std::isfinite (*sample))
                    *sample = 0.0f, report.nonFiniteInput += counted ? 1 : 0;
                else if (std::abs (*sample) > mv::inputCeiling)
                    *sample = std::copysign (mv::inputCeiling, *sample), report.clippedInput += counted ? 1 : 0;
            }
        }
        plate.process (block);
        if (error.isEmpty())
            error = write (block);
        progress.show ((double) (start + n) / (double) length);
    }
    return error;
}

namespace
{
// A temporary name beside the target, renamed into place at the end, so a failed
// or interrupted run leaves neither a half file nor the target changed.
juce::File partialFor (const juce::File& target)
{
    // The name may be as long as the system allows: the temporary one keeps as much
    // of it as fits beside the marks it adds (cut between UTF-8 characters).
    constexpr size_t longestName = NAME_MAX, added = 1 + 9 + 8;
    std::string name = target.getFileName().toStdString();
    if (name.size() + added > longestName)
    {
        name.resize (longestName - added);
        while (! name.empty() && (static_cast<unsigned char> (name.back()) & 0xc0) == 0x80)
            name.pop_back();
        if (! name.empty() && (static_cast<unsigned char> (name.back()) & 0x80) != 0)
            name.pop_back();
    }
    return target.getSiblingFile ("." + juce::String::fromUTF8 (name.c_str()) + ".partial-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8));
}

// What the replaced file had besides its bytes: its owner and group (where this
// user may give them) and its extended attributes. Failures are not errors: a user
// who cannot keep them could not have set them either.
void keepOwnerAndAttributes (const juce::String& from, const Destination& destination)
{
    const auto source = destination.file.getFullPathName();
    if (destination.keepOwner)
    {
        const auto [owner, group] = *destination.keepOwner;
        if (::chown (from.toRawUTF8(), owner, group) != 0 && ::chown (from.toRawUTF8(), (uid_t) -1, group) != 0)
        {
            // Not this user's to give away: the file stays theirs.
        }
    }
    const auto listSize = ::listxattr (source.toRawUTF8(), nullptr, 0);
    if (listSize <= 0)
        return;
    std::vector<char> names ((size_t) listSize);
    const auto got = ::listxattr (source.toRawUTF8(), names.data(), names.size());
    for (ssize_t at = 0; got > 0 && at < got; at += (ssize_t) std::strlen (names.data() + at) + 1)
    {
        const char* attribute = names.data() + at;
        const auto valueSize = ::getxattr (source.toRawUTF8(), attribute, nullptr, 0);
        if (valueSize < 0)
            continue;
        std::vector<char> value ((size_t) valueSize + 1);
        const auto read = ::getxattr (source.toRawUTF8(), attribute, value.data(), value.size());
        if (read >= 0)
            ::setxattr (from.toRawUTF8(), attribute, value.data(), (size_t) read, 0);
    }
}

// A file with other hard links is rewritten in place, so every name keeps seeing
// it (the render is complete by now; only this copy could still fail). Returns
// why it failed, or empty.
juce::String copyInto (const juce::String& from, const juce::File& to)
{
    const int in = ::open (from.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return std::strerror (errno);
    FileSink sink (to);
    auto problem = sink.copyFrom (in);
    ::close (in);
    if (! sink.close() && problem.isEmpty())
        problem = sink.error();
    return problem;
}

juce::String because (const juce::String& message, const FileSink& sink)
{
    return sink.error().isEmpty() ? message : message + ": " + sink.error();
}
} // namespace

OutputSink::~OutputSink()
{
    sink.reset();
    if (partial != juce::File())
    {
        partial.deleteFile();
        partial_files::forget (slot);
    }
}

juce::String OutputSink::open (const Destination& where, partial_files::Slot slotToUse, const juce::String& description)
{
    destination = where;
    what = description;
    slot = slotToUse;
    if (destination.standardOutput)
        sink = FileSink::forDescriptor (::dup (STDOUT_FILENO));
    else if (destination.kind == Destination::Kind::stream)
        sink = FileSink::forExisting (destination.file);
    else
    {
        partial = partialFor (destination.file);
        partial_files::watch (slot, partial);
        // Never more readable than the file it replaces, even while it is written.
        sink = std::make_unique<FileSink> (partial, destination.keepMode.value_or (0666) & 0666);
    }
    if (! sink->isOpen())
        return because ("cannot write " + what, *sink);
    return {};
}

juce::String OutputSink::close()
{
    if (! sink->close())
        return because ("writing " + what + " failed", *sink);
    return {};
}

juce::String OutputSink::commit()
{
    if (partial == juce::File())
        return {};
    const auto from = partial.getFullPathName(), to = destination.file.getFullPathName();
    if (destination.otherLinks)
    {
        if (const auto problem = copyInto (from, destination.file); problem.isNotEmpty())
            return "cannot rewrite " + what + ": " + problem;
        partial.deleteFile();
    }
    else
    {
        // The replacement keeps the permissions, owner and attributes of the file it replaces.
        if (destination.keepMode && ::chmod (from.toRawUTF8(), *destination.keepMode) != 0)
            return withReason ("cannot keep the permissions of " + what);
        keepOwnerAndAttributes (from, destination);
        if (std::rename (from.toRawUTF8(), to.toRawUTF8()) != 0)
            return withReason ("cannot replace " + what);
    }
    partial_files::forget (slot);
    partial = juce::File();
    return {};
}

OutputFile::~OutputFile()
{
    writer.reset();
}

juce::String OutputFile::open (const Destination& destination, const juce::String& formatName, const juce::String& bits,
                               double sampleRate)
{
    name = destination.describe();
    if (const auto error = sink.open (destination, partial_files::audio, name); error.isNotEmpty())
        return error;
    const int bitDepth = bits == "16" ? 16 : (bits == "24" ? 24 : 32);
    integerSamples = bitDepth != 32;
    auto stream = sink.get().stream();
    if (destination.kind == Destination::Kind::stream && ! destination.seekable)
    {
        // No way back to the header: its sizes say "unknown".
        writer = std::make_unique<StreamingWavWriter> (stream.release(), sampleRate, 2, bitDepth);
        return {};
    }

    std::unique_ptr<juce::AudioFormat> format;
    if (formatName == "flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (formatName == "aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    writer.reset (format->createWriterFor (stream.get(), sampleRate, 2, bitDepth, {}, 0));
    if (writer == nullptr)
        return "cannot write " + formatName + " at " + bits + " bits and " + juce::String (sampleRate) + " Hz";
    stream.release(); // the writer owns it now
    return {};
}

juce::String OutputFile::write (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (c), audio.getNumSamples());
        loudest = std::max ({ loudest, -range.getStart(), range.getEnd() });
        if (integerSamples && (range.getStart() < -1.0f || range.getEnd() > 1.0f))
            for (int i = 0; i < audio.getNumSamples(); ++i)
                clipped += std::abs (audio.getSample (c, i)) > 1.0f ? 1 : 0;
    }
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || sink.get().error().isNotEmpty())
        return because ("writing " + name + " failed", sink.get());
    return {};
}

juce::String OutputFile::close()
{
    writer.reset(); // writes the header's final sizes
    return sink.close();
}

juce::String StateFile::open (const Destination& destination)
{
    return sink.open (destination, partial_files::state, "the state file " + destination.describe());
}

juce::String StateFile::close (HeadlessMorvane& plate)
{
    juce::MemoryBlock state;
    plate.getState (state);
    sink.get().stream()->write (state.getData(), state.getSize());
    return sink.close();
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
    const int length = (int) (demoSeconds * sampleRate);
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
juce::String unitOf (const Parameter& parameter)
{
    return parameter.info->isChoice() ? juce::String() : mv::valueText::baseUnit (parameter.info->unit);
}

juce::String parameterList (HeadlessMorvane& plate)
{
    juce::String text;
    text << juce::String ("ID").paddedRight (' ', 15) << juce::String ("NAME").paddedRight (' ', 16)
         << juce::String ("RANGE").paddedRight (' ', 16) << juce::String ("DEFAULT").paddedRight (' ', 10) << "UNIT\n";
    for (const auto& parameter : plate.getParameters())
    {
        if (! parameter.info->automatable)
            continue; // the editor's page and internal engine values are nobody's to set
        const auto& range = parameter.range;
        text << juce::String (parameter.info->id).paddedRight (' ', 15) << juce::String (parameter.info->name).paddedRight (' ', 16)
             << (juce::String (range.start) + " to " + juce::String (range.end)).paddedRight (' ', 16)
             << juce::String (range.convertFrom0to1 (parameter.convertTo0to1 (parameter.info->defaultValue))).paddedRight (' ', 10)
             << unitOf (parameter) << "\n";
    }
    return text;
}
} // namespace render
