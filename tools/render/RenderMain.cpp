// morvane-render: runs audio files through the Morvane plate, without a host.
#include "Destination.h"
#include "ParameterIds.h"
#include "PartialFiles.h"
#include "HeadlessMorvane.h"
#include "RenderJob.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int failed = 1, mistaken = 2;

int fail (const juce::String& message, int code = failed)
{
    std::fprintf (stderr, "morvane-render: %s\n", message.toRawUTF8());
    if (code == mistaken)
        std::fprintf (stderr, "(morvane-render --help lists every option)\n");
    return code;
}

void warn (const juce::String& message)
{
    std::fprintf (stderr, "morvane-render: warning: %s\n", message.toRawUTF8());
}

// The demo is scaled to its peak, so it is rendered whole (a few seconds) first.
juce::String renderDemo (HeadlessMorvane& plate, const RenderOptions& options,
                         const std::vector<AutomationLane>& lanes, juce::int64 tailFrames, render::OutputFile& output,
                         render::RenderReport& report)
{
    auto source = render::bufferSource (render::demoPhrase (options.sampleRate), options.sampleRate);
    juce::AudioBuffer<float> whole (2, (int) (source->length() + tailFrames));
    int at = 0;
    auto error = render::process (plate, *source, tailFrames, options.blockSize, lanes,
                                  [&] (const juce::AudioBuffer<float>& block) {
                                      for (int c = 0; c < 2; ++c)
                                          whole.copyFrom (c, at, block, c, 0, block.getNumSamples());
                                      at += block.getNumSamples();
                                      return juce::String();
                                  },
                                  false, report);
    if (error.isNotEmpty())
        return error;
    render::setPeakLevel (whole, -3.0f);
    return output.write (whole);
}

// Standard input, a pipe or a process substitution, copied to a file: the readers
// need to seek (and the format probe reads the start twice), and the copy keeps
// memory flat whatever its length. The copy has no name when the system allows it
// (O_TMPFILE), so nothing can be left behind, even by SIGKILL; it is read through
// /proc/self/fd. Otherwise it has a hidden name, removed at exit or on a signal.
class InputCopy
{
public:
    ~InputCopy()
    {
        if (fd >= 0)
            ::close (fd);
        if (named != juce::File())
        {
            named.deleteFile();
            partial_files::forget (partial_files::input);
        }
    }

    const juce::File& file() const noexcept { return readable; }

    juce::String copyFrom (int source, const juce::String& what)
    {
        const auto tmp = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
        const auto folder = juce::File::isAbsolutePath (tmp) ? juce::File (tmp) : juce::File ("/tmp");
        fd = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            readable = juce::File ("/proc/self/fd/" + juce::String (fd));
        else
        {
            named = folder.getChildFile (".morvane-render-input-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
            partial_files::watch (partial_files::input, named);
            fd = ::open (named.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            readable = named;
        }
        if (fd < 0)
            return "cannot keep a copy of " + what + " in " + folder.getFullPathName() + ": " + juce::String (std::strerror (errno));
        auto sink = FileSink::forDescriptor (::dup (fd));
        if (const auto readError = sink->copyFrom (source); readError.isNotEmpty())
            return "reading " + what + " failed: " + readError;
        if (! sink->close())
            return "cannot keep a copy of " + what + " in " + folder.getFullPathName() + ": " + sink->error();
        return {};
    }

private:
    int fd = -1;
    juce::File named, readable;
};

// A standard descriptor the caller closed ('>&-') would be taken by the next file
// or socket opened here, and audio written into it. It is held by /dev/null
// instead; true when it was closed.
bool holdClosedDescriptor (int descriptor)
{
    if (::fcntl (descriptor, F_GETFD) != -1 || errno != EBADF)
        return false;
    const int held = ::open ("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (held >= 0 && held != descriptor)
    {
        ::dup2 (held, descriptor);
        ::close (held);
    }
    return true;
}
} // namespace

int run (int argc, char** argv);

int main (int argc, char** argv)
{
    try
    {
        return run (argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        // The temporary files go with the objects that owned them, unwound by now.
        return fail ("out of memory: the system could not give the render the memory it needs");
    }
}

int run (int argc, char** argv)
{
    const bool inputClosed = holdClosedDescriptor (STDIN_FILENO);
    const bool outputClosed = holdClosedDescriptor (STDOUT_FILENO);
    holdClosedDescriptor (STDERR_FILENO);

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
    {
        // Names pass through JUCE's strings, which hold UTF-8 only: a name in
        // another encoding would name another file.
        if (! juce::CharPointer_UTF8::isValidString (argv[i], std::numeric_limits<int>::max()))
            return fail ("argument " + juce::String (i) + " is not UTF-8 text (a file name in another encoding?): "
                         "rename the file, or reach it through a link with a UTF-8 name", mistaken);
        arguments.add (juce::String::fromUTF8 (argv[i]));
    }

    RenderOptions options;
    if (const auto error = parseRenderOptions (arguments, options); error.isNotEmpty())
        return fail (error, mistaken);
    if (options.mode == RenderOptions::Mode::help)
    {
        std::printf ("%s", renderUsage().toRawUTF8());
        return 0;
    }
    if (options.mode == RenderOptions::Mode::version)
    {
        std::printf ("morvane-render %s\n", MORVANE_VERSION);
        return 0;
    }

    if (options.mode == RenderOptions::Mode::render && options.input == "-" && inputClosed)
        return fail ("standard input is closed: give the input file by name, or redirect one into '-'", mistaken);
    if (options.output == "-" && outputClosed)
        return fail ("standard output is closed: give the output file by name, or redirect '-' to one", mistaken);

    // Interrupted or not, no temporary file stays behind.
    partial_files::removeOnSignal();
    std::signal (SIGXFSZ, SIG_IGN); // a file-size limit then fails the write with its reason

    HeadlessMorvane plate;

    if (options.mode == RenderOptions::Mode::list)
    {
        if (options.listPresets)
            std::printf ("%s", render::presetList().toRawUTF8());
        if (options.listPresets && options.listParams)
            std::printf ("\n");
        if (options.listParams)
            std::printf ("%s", render::parameterList (plate).toRawUTF8());
        return 0;
    }

    std::vector<AutomationLane> lanes;
    bool usageMistake = false;
    if (const auto error = render::configure (plate, options, lanes, usageMistake); error.isNotEmpty())
        return fail (error, usageMistake ? mistaken : failed);
    // An impulse response is the reverb alone, whatever the settings' mix.
    if (options.mode == RenderOptions::Mode::impulse)
        plate.setValue (mv::ids::mix, 100.0f);

    // Where the render writes, and what it must never overwrite.
    Destination output, savedState;
    if (const auto error = resolveDestination (options.output, true, output, usageMistake); error.isNotEmpty())
        return fail (error, usageMistake ? mistaken : failed);
    if (options.format.isEmpty())
    {
        if (output.kind != Destination::Kind::stream)
            return fail ("the output name " + options.output + " does not say its format (.wav, .flac, .aif or .aiff): "
                         "rename it or give --format", mistaken);
        options.format = "wav";
    }
    if (output.kind == Destination::Kind::stream && ! output.seekable && options.format != "wav")
        return fail (output.describe() + " cannot seek back to finish a " + options.format.toUpperCase()
                     + " header: a pipe, a device or standard output takes WAV", mistaken);
    if (options.saveStateFile.isNotEmpty())
        if (const auto error = resolveDestination (options.saveStateFile, false, savedState, usageMistake); error.isNotEmpty())
            return fail ("--save-state: " + error, usageMistake ? mistaken : failed);

    juce::File inputFile;
    juce::String inputName;
    FileId inputIdentity;
    if (options.mode == RenderOptions::Mode::render)
    {
        inputName = options.input == "-" ? juce::String ("standard input")
                                         : juce::File::getCurrentWorkingDirectory().getChildFile (options.input).getFullPathName();
        inputIdentity = options.input == "-" ? descriptorIdentity (STDIN_FILENO) : fileIdentity (juce::File (inputName));
    }
    const auto stateIdentity = options.stateFile != juce::File() ? fileIdentity (options.stateFile) : FileId {};
    if (output.identity.isSameAs (inputIdentity))
        return fail ("the output " + output.describe() + " is the input: give the render another name", mistaken);
    if (savedState.identity.isSameAs (inputIdentity))
        return fail ("--save-state " + savedState.describe() + " is the input: give the state another name", mistaken);
    if (output.identity.isSameAs (stateIdentity))
        return fail ("the output " + output.describe() + " is the --state file", mistaken);
    if (options.saveStateFile.isNotEmpty()
        && (output.identity.isSameAs (savedState.identity)
            || (! output.standardOutput && output.file == savedState.file)))
        return fail ("the output and --save-state name the same file, " + output.describe(), mistaken);

    std::unique_ptr<render::Source> source;
    InputCopy inputCopy; // outlives the reader: FLAC asks the file's size by its name as it decodes
    if (options.mode == RenderOptions::Mode::render)
    {
        juce::String error, warning;
        struct stat info {};
        const bool named = options.input != "-";
        const bool exists = named && ::stat (inputName.toRawUTF8(), &info) == 0;
        const bool isStream = ! named || (exists && (S_ISFIFO (info.st_mode) || S_ISCHR (info.st_mode)));
        if (exists && (S_ISSOCK (info.st_mode) || S_ISBLK (info.st_mode)))
            return fail ("the input " + inputName + " is a " + (S_ISSOCK (info.st_mode) ? "socket" : "block device")
                         + ", not an audio file", mistaken);
        if (! named && ::isatty (STDIN_FILENO))
            return fail ("'-' reads audio from standard input, which is a terminal here: pipe or redirect a file into it", mistaken);
        if (isStream)
        {
            // A pipe or a device is read once, into a copy the readers can seek in.
            const int descriptor = named ? ::open (inputName.toRawUTF8(), O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
            if (descriptor < 0)
                return fail ("cannot read " + inputName + ": " + juce::String (std::strerror (errno)));
            error = inputCopy.copyFrom (descriptor, inputName);
            if (descriptor != STDIN_FILENO)
                ::close (descriptor);
            if (error.isNotEmpty())
                return fail (error);
            inputFile = inputCopy.file();
        }
        else
            inputFile = juce::File (inputName);
        source = render::openInput (inputFile, inputName, error, warning);
        if (source == nullptr)
            return fail (error);
        if (warning.isNotEmpty())
            warn (warning);
    }
    else if (options.mode == RenderOptions::Mode::impulse)
        source = render::bufferSource (render::unitImpulse(), options.sampleRate);
    const double sampleRate = source != nullptr ? source->sampleRate() : options.sampleRate;

    render::StateFile stateFile;
    if (options.saveStateFile.isNotEmpty())
        if (const auto error = stateFile.open (savedState); error.isNotEmpty())
            return fail (error);
    render::OutputFile outputFile;
    if (const auto error = outputFile.open (output, options.format, options.bits, sampleRate); error.isNotEmpty())
        return fail (error);

    const double inputSeconds = source != nullptr ? (double) source->length() / sampleRate : render::demoSeconds;
    const double tailSeconds = options.tailSeconds.value_or (render::automatedTailSeconds (plate, lanes, inputSeconds));
    auto tailFrames = (juce::int64) std::ceil (tailSeconds * sampleRate);
    // The impulse response is as long as the tail: the impulse is its first sample.
    if (options.mode == RenderOptions::Mode::impulse)
        tailFrames = std::max<juce::int64> (0, tailFrames - 1);
    juce::String error;
    render::RenderReport report;
    if (options.mode == RenderOptions::Mode::demo)
        error = renderDemo (plate, options, lanes, tailFrames, outputFile, report);
    else
    {
        const double totalSeconds = (double) (source->length() + tailFrames) / sampleRate;
        const bool showProgress = ! options.quiet && isatty (STDERR_FILENO) && totalSeconds > 5.0;
        error = render::process (plate, *source, tailFrames, options.blockSize, lanes,
                                 [&] (const juce::AudioBuffer<float>& block) { return outputFile.write (block); },
                                 showProgress, report);
    }
    // Both files are whole before either replaces what was there: a state that
    // cannot be written leaves the old render in place too.
    if (error.isEmpty())
        error = outputFile.close();
    if (error.isEmpty() && options.saveStateFile.isNotEmpty())
        error = stateFile.close (plate);
    if (error.isEmpty())
        error = outputFile.commit();
    if (error.isEmpty() && options.saveStateFile.isNotEmpty())
        error = stateFile.commit();
    if (error.isNotEmpty())
        return fail (error);

    if (report.clippedInput > 0)
        warn (juce::String (report.clippedInput) + " input samples were beyond +60 dBFS (a damaged float file?) and were clipped to it");
    if (report.nonFiniteInput > 0)
        warn (juce::String (report.nonFiniteInput) + " input samples were NaN or infinite and were rendered as silence");
    if (outputFile.clippedSamples() > 0)
        warn (juce::String (outputFile.clippedSamples()) + " output samples went beyond full scale and were clipped (peak "
              + juce::String (juce::Decibels::gainToDecibels (outputFile.peak()), 1)
              + " dBFS): lower OUT, or write --bits 32f");

    if (! options.quiet && ! output.standardOutput)
    {
        if (options.mode == RenderOptions::Mode::impulse)
            std::printf ("%s (%lld samples at %g Hz)\n", output.describe().toRawUTF8(),
                         (long long) (source->length() + tailFrames), sampleRate);
        else
            std::printf ("%s\n", output.describe().toRawUTF8());
    }
    return 0;
}
