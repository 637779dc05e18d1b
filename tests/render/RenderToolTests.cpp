/*
 * Starts the built renderer as a separate process and judges it by its exit status, the text it
 * prints and the files it leaves. The fixture gives a test its own scratch folder, made before the
 * body and deleted after it. Inputs are written there by JUCE writers or by headers laid down byte
 * by byte, which can lie about lengths, rates and formats. The tool is then run with plain
 * arguments through runRenderer, through a shell where pipes, limits or signals are needed, or
 * forked directly to measure memory. Results are read back from disk with open and readAll and
 * compared with lengths worked out from input plus tail, or with another render of the same audio.
 */
#include "PlatePresets.h"
#include "TailLength.h"
#include "TestPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

// Runs the built morvane-render end to end, as a user would from a shell.
namespace
{
// What one run left behind. An exitCode of -1 means the process never started, a value no test
// expects, so a missing binary fails the comparison of exit codes. The output holds standard
// output and standard error in one string.
struct Result
{
    int exitCode;
    juce::String output;
};

// Passes the arguments straight to the process with no shell between, so spaces and quotes in a
// path need no escaping. Both output streams are asked for, so a test can look for a warning or an
// error without knowing which stream carried it.
Result runRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { MORVANE_RENDER };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    // Reading comes before waiting: a child that fills the pipe would block on its next write, and
    // waiting first would then run to the time limit. The read ends when the child closes its
    // output, so the wait, at most 60000 ms, is normally short.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

// Runs the renderer through the shell (for ulimit, signals), returns the exit status.
int runShell (const juce::String& script)
{
    // std::system returns a wait status, not a plain exit code: on Linux a script ending with 1
    // comes back as 256. Callers therefore compare it with 0 or take it apart with WIFEXITED and
    // WEXITSTATUS. The path becomes a shell variable, so scripts write "$MORVANE_RENDER" in double
    // quotes.
    return std::system (("MORVANE_RENDER='" + juce::String (MORVANE_RENDER) + "'; " + script).toRawUTF8());
}

// Peak resident memory (kB) of one renderer run.
long peakMemoryOf (const juce::StringArray& arguments)
{
    // These strings own the bytes that argv points into. The vector must be complete before the
    // first pointer is taken, since a later push_back could move the strings, and it must outlive
    // the execv call.
    std::vector<std::string> words { MORVANE_RENDER };
    for (const auto& a : arguments)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back (nullptr);
    // Everything that allocates is done before the fork, so the child has nothing left to do but
    // execv.
    const pid_t child = fork();
    if (child == 0)
    {
        execv (argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // copied from the test process, which would otherwise run or be printed twice; 127 then
        // makes the parent return -1.
        _exit (127);
    }
    int status = 0;
    rusage usage {};
    // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest of all children waited for so far, so a small run after a large one would seem just
    // as large.
    wait4 (child, &status, 0, &usage);
    // Any end but a normal exit with 0 gives -1, so a failed run cannot pass for a very small one;
    // callers assert a value above 0 first.
    return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? usage.ru_maxrss : -1;
}

// Scratch folder and audio helpers for the tests. googletest builds a new object for each test, so
// no file carries over from one to the next, and TearDown runs even after a failed ASSERT.
struct RenderToolTest : ::testing::Test
{
    // Used only for the unique name it picks; SetUp makes a directory under that name. It must
    // stay declared before folder, whose initialiser reads it.
    juce::TemporaryFile folderHolder;
    juce::File folder = folderHolder.getFile();

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    // Writes a 24-bit WAV that is silent but for a click of 0.8 in every channel at each 4000th
    // sample, starting at sample 0. Half a second at 48000 Hz is 24000 samples with 6 clicks, the
    // last at 20000. Zero seconds gives a valid file with a header and no samples.
    juce::File writeInput (const juce::String& name, int channels, double sampleRate, double seconds)
    {
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> audio (channels, (int) (seconds * sampleRate));
        audio.clear();
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); i += 4000)
                audio.setSample (c, i, 0.8f);
        juce::WavAudioFormat wav;
        // release hands the stream to the writer, which deletes it. The writer completes the
        // header and closes the file when it is destroyed, which happens on return, so the caller
        // gets a finished file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate,
                                                                              (unsigned) channels, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    // Recognises the format from the stream's content, since only a stream and no file name is
    // handed over. That lets a test check what was really written under a misleading name. Gives
    // null when no registered format accepts the data.
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file.createInputStream()));
    }

    // Only builds the name: nothing is created and nothing needs to exist, so it serves for
    // outputs and for paths that are meant to be missing.
    juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }

    // Loads a whole file as float samples. An unreadable file gives a buffer of 0 channels and 0
    // samples, so a comparison of lengths fails instead of a null reader being used.
    static juce::AudioBuffer<float> readAll (const juce::File& file)
    {
        auto reader = open (file);
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    // Matches names that start with a dot and contain "partial", the form the renderer's
    // unfinished files take. findFiles without the ignoreHiddenFiles flag returns dot files too.
    // Subfolders are not searched.
    bool leftNoPartialFile() const { return folder.findChildFiles (juce::File::findFiles, false, ".*partial*").isEmpty(); }
};

// A WAV of 64-bit float samples, which JUCE cannot write: the header by hand.
void writeFloat64Wav (const juce::File& file, int channels, double sampleRate, const std::vector<double>& interleaved)
{
    // A FileOutputStream on an existing file starts at its end, so the next two calls are needed
    // to replace old content instead of adding to it.
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    const auto dataBytes = (int) (interleaved.size() * sizeof (double));
    out.write ("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk with its own
    // header and 8 for the data chunk's header make 36, plus the samples. The samples thus start
    // at byte 44, which other tests rely on when they cut such a file.
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    // Bytes per second: 8 bytes per sample, so stereo at 48000 Hz gives 768000. The next field is
    // the size of one frame, 16 bytes for stereo.
    out.writeInt ((int) sampleRate * channels * 8);
    out.writeShort ((short) (channels * 8));
    out.writeShort (64);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    // The doubles go out in the machine's own byte order, which has to be little-endian to agree
    // with the header, whose numbers writeInt and writeShort store that way.
    out.write (interleaved.data(), (size_t) dataBytes);
}
} // namespace

TEST_F (RenderToolTest, ListsPresetsAndParameters)
{
    const auto presets = runRenderer ({ "--list-presets" });
    EXPECT_EQ (presets.exitCode, 0);
    // Ties the index to the name: other tests pass 8 to --preset and to a verbAlgo lane and count
    // on getting this preset.
    EXPECT_TRUE (presets.output.contains ("8  Dark Plate L"));
    const auto parameters = runRenderer ({ "--list-params" });
    EXPECT_EQ (parameters.exitCode, 0);
    // One parameter is checked through its whole entry: id, range, display name and unit.
    EXPECT_TRUE (parameters.output.contains ("dampingHiFreq"));
    EXPECT_TRUE (parameters.output.contains ("1000 to 20000"));
    EXPECT_TRUE (parameters.output.contains ("Hi Damp Freq"));
    EXPECT_TRUE (parameters.output.containsWholeWord ("Hz"));
    // Only what a user changes: not the editor's page nor the internal engine values.
    for (auto* hidden : { "pageNum", "inDamp", "wander", "_i_000" })
        EXPECT_FALSE (parameters.output.contains (hidden)) << hidden;
    // Asking for both lists in one run must print both; the first option may not end the program
    // before the second is served.
    const auto both = runRenderer ({ "--list-presets", "--list-params" });
    EXPECT_EQ (both.exitCode, 0);
    EXPECT_TRUE (both.output.contains ("8  Dark Plate L") && both.output.contains ("dampingHiFreq"));
}

TEST_F (RenderToolTest, HelpDescribesEveryOptionWithItsDefault)
{
    const auto help = runRenderer ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    // The last entry has spaces around its dashes so that it matches only the end-of-options
    // marker; a bare "--" would be found inside any long option.
    for (auto* option : { "--preset", "--set", "--state", "--save-state", "--tail", "--block", "--format", "--bits",
                          "--quiet", "--list-presets", "--list-params", "--demo", "--impulse", "--automate", "--rate", "  --  " })
        EXPECT_TRUE (help.output.contains (option)) << option;
    EXPECT_TRUE (help.output.contains ("[auto: the plug-in's tail, the longest the settings reach while the input"));
    EXPECT_TRUE (help.output.contains ("[512]"));
    // Two of these texts contain a line break, so the test also pins where the help wraps its
    // lines. Rewrapping the same words makes it fail.
    for (auto* text : { "cut short", "rendered as far as they go, with a warning", "'-' reads standard input",
                        "'-' (standard\noutput)", "Exit status: 0 done; 1", "2 a\nmistake", "keeping its permissions",
                        "-- ", "C's decimal syntax",
                        "--version", "-q, --quiet", "-h, --help" })
        EXPECT_TRUE (help.output.contains (text)) << text;
}

TEST_F (RenderToolTest, RendersStereoAndMonoFilesWithTheirTail)
{
    struct Case { const char* name; int channels; double sampleRate; const char* format; const char* bits; };
    // All three inputs are 24-bit click files from writeInput; format and bits describe the output
    // only. Together the cases cover mono and stereo, three sample rates, two containers and
    // integer as well as float samples.
    const Case cases[] = { { "stereo.wav", 2, 48000.0, "wav", "24" }, { "mono.wav", 1, 44100.0, "flac", "16" },
                           { "float.wav", 2, 96000.0, "wav", "32f" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = writeInput (c.name, c.channels, c.sampleRate, 1.0);
        // The wanted format is added as the last extension, giving for example out-mono.wav.flac,
        // because an output name that contradicts --format is refused as a mistake.
        const auto output = folder.getChildFile (juce::String ("out-") + c.name + "." + c.format);
        // A block of 333 does not divide any of the lengths used here: 1 s plus 1.5 s at 48000 Hz
        // is 120000 frames, or 360 blocks and 120 frames over. The last, shorter block is thus
        // part of the check.
        const auto result = runRenderer ({ input.getFullPathName(), output.getFullPathName(), "--preset", "Vocal Plate M",
                                           "--set", "mix=60", "--tail", "1.5", "--block", "333", "--format", c.format,
                                           "--bits", c.bits });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains (output.getFullPathName()));
        auto reader = open (output);
        ASSERT_NE (reader, nullptr);
        // Output is stereo even for the mono input.
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, c.sampleRate);
        // One second of input plus the 1.5 s tail, so 110250 frames at 44100 Hz.
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) (2.5 * c.sampleRate));
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        // The window runs from 1.2 s to 1.4 s. The input ended at 1 s, so a plain copy padded with
        // silence would measure zero here.
        const int tailStart = (int) (1.2 * c.sampleRate);
        EXPECT_GT (audio.getRMSLevel (1, tailStart, (int) (0.2 * c.sampleRate)), 1.0e-5f); // the reverb rings past the input
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)));
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, ".*partial*").isEmpty());
    }
}

TEST_F (RenderToolTest, AutoTailAndStateFiles)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 0.5);
    const auto state = path ("edited.state");
    auto first = runRenderer ({ input.getFullPathName(), path ("a.wav"), "--preset", "3", "--set", "decay=0.5",
                                "--set", "width=40", "--save-state", state, "--quiet" });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    // With --quiet a successful run prints nothing on either stream.
    EXPECT_TRUE (first.output.isEmpty());
    // The tail the plug-in reports for "Bright Plate S" with decay 0.5 s.
    const auto& bright = mv::PlatePresets[3];
    // Works out the tail from the preset's own values, with the decay replaced by the 0.5 set on
    // the command line. roomSize and diffusion are multiplied by 100 to reach the scale
    // tailLengthSeconds takes. The width setting is not an argument, so it has no part in the
    // tail.
    const double tail = mv::tailLengthSeconds (bright.preDelay, 0.5f, bright.roomSize * 100.0f, bright.diffusion * 100.0f);
    // The tolerance of 0.001 s is 48 frames at 48000 Hz, enough for rounding the tail to whole
    // frames.
    EXPECT_NEAR ((double) open (folder.getChildFile ("a.wav"))->lengthInSamples / 48000.0, 0.5 + tail, 0.001);

    const auto again = path ("again.state");
    // No --preset or --set this time, so the edited values can only come from the state file.
    // Equal bytes after loading and saving again show that no setting was lost or altered on the
    // way.
    auto second = runRenderer ({ input.getFullPathName(), path ("b.wav"), "--state", state, "--save-state", again });
    ASSERT_EQ (second.exitCode, 0) << second.output;
    juce::MemoryBlock a, b;
    juce::File (state).loadFileAsData (a);
    juce::File (again).loadFileAsData (b);
    EXPECT_EQ (a, b);
}

// A WAV header with any sample rate, format tag and data size, and frames of audio after it.
juce::File writeRawWav (const juce::File& file, juce::uint32 sampleRate, short tag, short bits, juce::uint32 dataSize, int frames)
{
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    // Always two channels. Odd widths work because the division comes last: 12 bits give 24 / 8 =
    // 3 bytes a frame and 20 bits give 5, which is why the callers pass 3000 and 5000 as the data
    // size for 1000 frames.
    const int frameBytes = 2 * bits / 8;
    out.write ("RIFF", 4);
    // This size follows from the bytes really written, while the data size further down is
    // whatever the caller asks for. The two can therefore disagree, which is how the unfinished
    // recordings are made.
    out.writeInt ((int) (36 + (juce::uint32) (frames * frameBytes)));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (tag);
    out.writeShort (2);
    out.writeInt ((int) sampleRate);
    // Multiplied as unsigned so that a huge rate wraps instead of overflowing a signed int:
    // 2000000000 times 4 is stored as 3705032704.
    out.writeInt ((int) (sampleRate * (juce::uint32) frameBytes));
    out.writeShort ((short) frameBytes);
    out.writeShort (bits);
    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    // A fixed byte pattern, 0, 37, 74, 111, 20 and so on, kept within 0 to 127, so the files are
    // the same on every run.
    for (int i = 0; i < frames * frameBytes; ++i)
        out.writeByte ((char) ((i * 37) & 0x7f));
    return file;
}

// Every mistake and failure: a clear message, exit 2 for a mistake in the command
// and 1 for a failure, and nothing written: the input, an old output and the folder
// as they were, no temporary file left.
TEST_F (RenderToolTest, ErrorsAreClearAndLeaveTheOutputAlone)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 0.2);
    const auto notAudio = folder.getChildFile ("notes.txt");
    notAudio.replaceWithText ("not audio");
    const auto existing = folder.getChildFile ("existing.wav");
    existing.replaceWithText ("keep me");
    const auto empty = writeInput ("empty.wav", 2, 48000.0, 0.0);
    const auto hardLink = folder.getChildFile ("hard.wav");
    // A hard link shares the input's inode under another name, so comparing path text cannot
    // reveal that both are one file.
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    // Joined as text so that the argument keeps its "./" and "../" parts. The folder named sub is
    // created next because the system walks through it to resolve the path.
    const auto sameByAnotherPath = folder.getFullPathName() + "/./sub/../in.wav";
    folder.getChildFile ("sub").createDirectory();
    const auto hugeRate = writeRawWav (folder.getChildFile ("huge-rate.wav"), 2000000000u, 1, 16, 4000, 1000);
    const auto oneHertz = writeRawWav (folder.getChildFile ("one-hertz.wav"), 1u, 1, 16, 4000, 1000);
    const auto muLaw = writeRawWav (folder.getChildFile ("mulaw.wav"), 8000u, 7, 8, 2000, 1000);
    // Nobody reads from this pipe. An ordinary open for writing would wait for a reader and hang
    // the test, so the FLAC case that names it also shows that the refusal comes before the pipe
    // is opened.
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    // The input's bytes before any run, compared again after every case.
    juce::MemoryBlock inputBytes;
    input.loadFileAsData (inputBytes);
    // Sample widths the readers cannot take as they are.
    const auto twelveBit = writeRawWav (folder.getChildFile ("12bit.wav"), 48000u, 1, 12, 3000, 1000);
    const auto twentyBit = writeRawWav (folder.getChildFile ("20bit.wav"), 48000u, 1, 20, 5000, 1000);
    const auto halfFloat = writeRawWav (folder.getChildFile ("f16.wav"), 48000u, 3, 16, 4000, 1000);
    const auto float24 = writeRawWav (folder.getChildFile ("f24.wav"), 48000u, 3, 24, 6000, 1000);
    // Damaged headers: 65535 channels; the samples before their format chunk.
    const auto manyChannels = writeRawWav (folder.getChildFile ("channels.wav"), 48000u, 1, 16, 4000, 1000);
    {
        juce::FileOutputStream patch (manyChannels);
        // Byte 22 holds the channel count: 12 bytes of RIFF and WAVE, 8 of chunk header and 2 of
        // format tag come before it. Opening the file does not truncate it, so only these two
        // bytes change, and the inner scope closes it before the renderer reads it.
        patch.setPosition (22);
        patch.writeShort ((short) 0xffff);
    }
    const auto dataFirst = folder.getChildFile ("data-first.wav");
    {
        juce::FileOutputStream out (dataFirst);
        out.write ("RIFF", 4);
        out.writeInt (36 + 400);
        out.write ("WAVEdata", 8);
        out.writeInt (400);
        for (int i = 0; i < 400; ++i)
            out.writeByte ((char) i);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt (48000);
        out.writeInt (48000 * 4);
        out.writeShort (4);
        out.writeShort (16);
    }
    // An AIFF whose rate is not a number.
    const auto badRate = folder.getChildFile ("bad-rate.aiff");
    {
        juce::AudioBuffer<float> audio (2, 100);
        audio.clear();
        // The inner scope destroys the writer, so the AIFF is complete on disk before the next
        // block loads and patches it.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (
            badRate.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, 100);
    }
    {
        juce::MemoryBlock bytes;
        badRate.loadFileAsData (bytes);
        auto* data = static_cast<char*> (bytes.getData());
        for (size_t i = 0; i + 4 < bytes.getSize(); ++i)
            if (std::memcmp (data + i, "COMM", 4) == 0)
                for (size_t b = i + 16; b < i + 26; ++b)
                    data[b] = (char) 0xff; // exponent and mantissa all ones: NaN
        badRate.replaceWithData (bytes.getData(), bytes.getSize());
    }
    // Another plug-in's state under the same tag, and one of ours with a value that
    // is not a number.
    const auto foreignState = folder.getChildFile ("foreign-state.bin"), nanState = folder.getChildFile ("nan-state.bin");
    // Both files share the PARAMS tag and differ only in their one parameter, so the two error
    // messages must come from looking at ids and values, not at the outer tag.
    for (const auto& [file, id, value] : { std::tuple { foreignState, "cutoff", "0.5" }, std::tuple { nanState, "mix", "nan" } })
    {
        juce::XmlElement xml ("PARAMS");
        auto* parameter = xml.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", value);
        // The framework's binary state: a magic number, the length, the XML text.
        const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine());
        juce::MemoryOutputStream block;
        block.writeInt (0x21324356);
        // The length counts the terminating zero, and the write below includes that byte.
        block.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        block.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        file.replaceWithData (block.getData(), block.getDataSize());
    }
    // An empty data chunk that says 0, followed by a chunk of text: no audio in it.
    const auto emptyThenList = folder.getChildFile ("empty-then-list.wav");
    {
        writeRawWav (emptyThenList, 48000u, 1, 16, 0, 0);
        juce::FileOutputStream out (emptyThenList);
        // Adds the new chunk after the header's last byte.
        out.setPosition (out.getFile().getSize());
        out.write ("LIST", 4);
        out.writeInt (12);
        // The explicit length is needed because the literal contains zero bytes: INFO, ISFT and
        // four zeros make the 12 declared above. A reader that took everything after an empty data
        // chunk as samples would find 20 bytes, or 5 stereo frames, of false audio here.
        out.write ("INFOISFT\0\0\0\0", 12);
    }
    // A socket where an input or an output is named.
    const auto socketPath = folder.getChildFile ("socket");
    const int socketFd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zero-filled and one byte is held back from the copy, so the path stays
    // terminated whatever its length.
    std::strncpy (address.sun_path, socketPath.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    // bind is what creates the socket file. Nothing has to listen on it, since the renderer should
    // only see what kind of file it is.
    ASSERT_EQ (::bind (socketFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    const auto in = input.getFullPathName(), out = existing.getFullPathName();
    struct Case { juce::StringArray arguments; juce::String message; int exitCode; };
    // Each case needs its message somewhere in the output and its exact exit code. Some numbers
    // are picked for how they wrap: 4294967297 is 2 to the power 32 plus 1 and would become 1 in
    // 32 bits, a valid preset index and block size, while 4294975296 would become 8000, a
    // plausible rate. The value 1e999 is too large for a double, and 5-3 starts with a valid
    // number, so parsing must look at the whole text.
    const Case cases[] = {
        { { path ("missing.wav"), out }, "does not exist", 1 },
        { { notAudio.getFullPathName(), out }, "is not a WAV, AIFF or FLAC file", 1 },
        { { in, out, "--preset", "Huge Hall" }, "unknown preset", 2 },
        { { in, out, "--preset", "27" }, "unknown preset", 2 },
        { { in, out, "--preset", "4294967297" }, "unknown preset", 2 },
        { { in, out, "--preset", "" }, "--preset needs a name or an index", 2 },
        { { in, out, "--set", "size=3" }, "unknown parameter", 2 },
        { { in, out, "--set", "mix=140" }, "outside its range 0 to 100", 2 },
        { { in, out, "--set", "decay=long" }, "not a number", 2 },
        { { in, out, "--set", "mix=5-3" }, "'5-3' for mix is not a number", 2 },
        { { in, out, "--set", "mix=0x10" }, "not a number", 2 },
        { { in, out, "--set", "mix=nan" }, "not a number", 2 },
        { { in, out, "--set", "mix=1e999" }, "not a number", 2 },
        { { in, out, "--bits", "12" }, "--bits", 2 },
        { { in, path ("out.flac"), "--bits", "32f" }, "FLAC holds 16 or 24 bits", 2 },
        { { in, out, "--format", "flac" }, "named as wav but --format says flac", 2 },
        { { in, path ("out.ogg") }, "does not say its format", 2 },
        { { in, path ("noname") }, "does not say its format", 2 },
        { { in, folder.getFullPathName() }, "is a folder", 2 },
        { { in, folder.getFullPathName() + "/" }, "is a folder", 2 },
        { { in, out, "--save-state", folder.getFullPathName() }, "is a folder", 2 },
        { { in, out, "--state", path ("none.state") }, "cannot read the state", 1 },
        { { in, out, "--state", notAudio.getFullPathName() }, "notes.txt is not a Morvane state", 1 },
        { { in, out, "--state", in }, "in.wav is not a Morvane state", 1 },
        { { in, out, "--state", "/dev/zero" }, "larger than any Morvane state", 1 },
        { { in, out, "--set", "verbAlgo=5.5" }, "not a whole number", 2 },
        { { in, out, "--set", "wander=0.5" }, "not a setting", 2 },
        { { in, path ("no/such/folder/out.wav") }, "folder does not exist", 1 },
        { { in }, "need an input and an output", 2 },
        { { in, "-q" }, "need an input and an output", 2 },
        { { in, out, "-x" }, "unknown option -x", 2 },
        { { in, out, "--loud" }, "unknown option --loud", 2 },
        { { in, out, "--tail", "100000" }, "at most 600 s", 2 },
        { { in, out, "--tail", "1.2.3" }, "--tail takes a number of seconds or auto, not '1.2.3'", 2 },
        { { in, out, "--tail", "-1" }, "--tail takes a number of seconds", 2 },
        { { in, out, "--block", "4294967297" }, "--block takes a block size from 1 to 65536", 2 },
        { { in, out, "--rate", "44100" }, "a file renders at its own rate", 2 },
        { { "--demo", path ("d.wav"), "--rate", "4294975296" }, "--rate takes a sample rate", 2 },
        { { empty.getFullPathName(), out }, "holds no audio", 1 },
        { { hugeRate.getFullPathName(), out }, "2000000000 Hz, is outside what Morvane renders", 1 },
        { { oneHertz.getFullPathName(), out }, "1 Hz, is outside what Morvane renders", 1 },
        { { muLaw.getFullPathName(), out }, "is a WAV of mu-law samples", 1 },
        { { in, out, "--save-state", path ("no/such/a.state") }, "its folder does not exist", 1 },
        { { in, out, "--automate", "decay=1:2,0.5:3" }, "times must increase", 2 },
        { { in, out, "--automate", "decay=1" }, "is not SECONDS:VALUE", 2 },
        { { in, out, "--automate", "decay=x:2" }, "is not SECONDS:VALUE", 2 },
        { { in, out, "--automate", "decay=1:50" }, "outside its range", 2 },
        { { in, out, "--automate", "room=1:50" }, "unknown parameter", 2 },
        { { in, out, "--automate", "verbAlgo=1:2.5" }, "not a whole number", 2 },
        { { "--impulse", path ("ir.flac") }, "32-bit float WAV", 2 },
        { { "--impulse", out, "--bits", "24" }, "32-bit float WAV", 2 },
        // Never written over: the input, under any of its names, or the other output.
        { { in, in }, "is the input", 2 },
        { { in, hardLink.getFullPathName() }, "is the input", 2 },
        { { in, sameByAnotherPath }, "is the input", 2 },
        { { in, out, "--save-state", in }, "--save-state " + in + " is the input", 2 },
        { { in, out, "--save-state", out }, "the output and --save-state name the same file", 2 },
        { { in, fifo.getFullPathName(), "--format", "flac" }, "takes WAV", 2 },
        { { twelveBit.getFullPathName(), out }, "12-bit integer samples; morvane-render reads 8, 16, 24 and 32-bit", 1 },
        { { twentyBit.getFullPathName(), out }, "20-bit integer samples", 1 },
        { { halfFloat.getFullPathName(), out }, "16-bit float samples; morvane-render reads 32 and 64-bit float", 1 },
        { { float24.getFullPathName(), out }, "24-bit float samples", 1 },
        { { manyChannels.getFullPathName(), out }, "the input has 65535 channels", 1 },
        { { dataFirst.getFullPathName(), out }, "its samples come before the chunk that describes them", 1 },
        { { badRate.getFullPathName(), out }, "an unreadable rate, is outside what Morvane renders", 1 },
        { { folder.getFullPathName(), out }, "is a folder, not an audio file", 1 },
        { { socketPath.getFullPathName(), out }, "is a socket, not an audio file", 2 },
        { { in, socketPath.getFullPathName() }, "is a socket, not a regular file", 2 },
        { { in, out, "--state", folder.getFullPathName() }, "is a folder", 1 },
        { { emptyThenList.getFullPathName(), out }, "holds no audio", 1 },
        { { in, out, "--state", foreignState.getFullPathName() }, "is another plug-in's state", 1 },
        { { in, out, "--state", nanState.getFullPathName() }, "gives mix a value that is not a number", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = runRenderer (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        // Checked after every case, not once at the end, so the trace names the command that did
        // the damage.
        EXPECT_EQ (existing.loadFileAsString(), "keep me");
        juce::MemoryBlock now;
        input.loadFileAsData (now);
        EXPECT_EQ (now, inputBytes);
        EXPECT_TRUE (folder.isDirectory());
        // The patterns cover output names that the refused commands gave, and unfinished files.
        // The hand-made states end in .bin, so they do not match *.state.
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.flac;.*partial*;*.ogg;noname;*.state").isEmpty());
    }
}

// Only the file asked for changes: a link is written through and stays a link, a
// replaced file keeps its permissions, a pipe or a device is written to directly.
TEST_F (RenderToolTest, WritesOnlyWhatItWasAskedTo)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 0.2);
    const auto target = folder.getChildFile ("target.wav");
    target.replaceWithText ("old");
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so a freshly
    // created replacement would show.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    auto result = runRenderer ({ input.getFullPathName(), link.getFullPathName(), "--tail", "0.1", "-q" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    struct stat info {};
    // lstat describes the link itself; the stat call below follows it to the target. Both are
    // needed to tell a link written through from a link replaced by a file.
    ASSERT_EQ (::lstat (link.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISLNK (info.st_mode));
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    // 0.2 s of input and 0.1 s of tail give 14400 frames, read from the target and not through the
    // link.
    EXPECT_EQ (readAll (target).getNumSamples(), (int) (0.3 * 48000));

    // A pipe: the reader at its other end gets a WAV; the pipe stays a pipe.
    const auto fifo = folder.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto received = folder.getChildFile ("received.wav");
    // The reader starts in the background first, because opening a named pipe waits for the other
    // end. The renderer's status is saved before wait, which lets cat finish writing received.wav,
    // and is then returned as the script's own.
    const int status = runShell ("cat '" + fifo.getFullPathName() + "' > '" + received.getFullPathName() + "' & "
                                 "\"$MORVANE_RENDER\" '" + input.getFullPathName() + "' '" + fifo.getFullPathName()
                                 + "' --tail 0.1 -q; s=$?; wait; exit $s");
    EXPECT_EQ (status, 0);
    ASSERT_EQ (::lstat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_TRUE (received.loadFileAsString().startsWith ("RIFF"));
    // A 44-byte header and 14400 frames of 6 bytes, two channels of 24 bits, make 86444 bytes.
    EXPECT_EQ (received.getSize(), 44 + (juce::int64) (0.3 * 48000) * 6);

    // A character device: written to, never replaced.
    result = runRenderer ({ input.getFullPathName(), "/dev/null", "--tail", "0.1", "-q" });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    ASSERT_EQ (::lstat ("/dev/null", &info), 0);
    EXPECT_TRUE (S_ISCHR (info.st_mode));
    EXPECT_TRUE (leftNoPartialFile());
}

// "-" reads standard input and writes standard output, streamed as sox streams WAV.
TEST_F (RenderToolTest, StandardInputAndOutputCarryTheSameAudioAsFiles)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 0.5);
    const auto direct = folder.getChildFile ("direct.wav"), piped = folder.getChildFile ("piped.wav"),
               twice = folder.getChildFile ("twice.wav");
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), direct.getFullPathName(), "--tail", "0.5", "-q" }).exitCode, 0);
    const auto log = folder.getChildFile ("log.txt");
    // The last cat keeps the renderer's standard output a pipe. A pipe cannot be rewound to fill
    // in the lengths once they are known, so this output has the header of a stream, unlike output
    // redirected straight to a file.
    const int status = runShell ("cat '" + input.getFullPathName() + "' | \"$MORVANE_RENDER\" - - --tail 0.5 | cat > '"
                                 + piped.getFullPathName() + "' 2> '" + log.getFullPathName() + "'");
    ASSERT_EQ (status, 0) << log.loadFileAsString();
    EXPECT_TRUE (log.loadFileAsString().isEmpty()); // nothing but audio on standard output, no warning

    // The stream's header says "unknown length"; its samples are the file render's.
    juce::MemoryBlock bytes;
    piped.loadFileAsData (bytes);
    ASSERT_GT (bytes.getSize(), 44u);
    // Byte 40 of the 44-byte header is the size field of the data chunk.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 40), 0xffffffffu);
    const auto expected = readAll (direct);
    const auto frames = (int) ((bytes.getSize() - 44) / 6);
    ASSERT_EQ (frames, expected.getNumSamples());
    const auto* data = static_cast<const unsigned char*> (bytes.getData()) + 44;
    // Every 97th frame is compared, about 495 of the 48000, in both channels.
    for (int i = 0; i < frames; i += 97)
        for (int c = 0; c < 2; ++c)
        {
            const auto* p = data + (i * 2 + c) * 3;
            // Places the three little-endian bytes in the top of a 32-bit word and shifts back
            // down by 8, which carries the sign along: FF FF FF becomes FFFFFF00, or -256, and
            // then -1.
            const int value = (int) ((juce::uint32) p[0] << 8 | (juce::uint32) p[1] << 16 | (juce::uint32) p[2] << 24) >> 8;
            // Dividing by 2 to the power 23 maps 24-bit integers to the range -1 to 1. The
            // tolerance of 1.0e-6 is about 8 integer steps, far below anything audible but wide
            // enough for float conversion.
            ASSERT_NEAR ((float) value / 8388608.0f, expected.getSample (c, i), 1.0e-6f) << i;
        }

    // And a stream reads back as a whole file, with no warning.
    const auto again = runRenderer ({ piped.getFullPathName(), twice.getFullPathName(), "--tail", "0", "-q" });
    ASSERT_EQ (again.exitCode, 0);
    EXPECT_FALSE (again.output.contains ("warning")) << again.output;
    EXPECT_EQ (readAll (twice).getNumSamples(), frames);
}

TEST_F (RenderToolTest, VersionAndShortOptions)
{
    const auto version = runRenderer ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // The two literals are joined by the compiler, so MORVANE_VERSION has to be defined as a
    // quoted string.
    EXPECT_TRUE (version.output.startsWith ("morvane-render " MORVANE_VERSION)) << version.output;
    EXPECT_EQ (runRenderer ({ "-h" }).output, runRenderer ({ "--help" }).output);
    const auto input = writeInput ("in.wav", 2, 48000.0, 0.1);
    const auto quiet = runRenderer ({ input.getFullPathName(), path ("q.wav"), "-q", "--tail", "0.1" });
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_TRUE (quiet.output.isEmpty());
}

// The output's name chooses its format unless --format says otherwise.
TEST_F (RenderToolTest, OutputFormatFollowsTheFileName)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 0.2);
    struct Case { const char* name; const char* format; };
    const Case cases[] = { { "a.flac", "FLAC file" }, { "b.aiff", "AIFF file" }, { "c.aif", "AIFF file" },
                           { "d.wav", "WAV file" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = runRenderer ({ input.getFullPathName(), path (c.name), "--tail", "0.1", "--quiet" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        auto reader = open (folder.getChildFile (c.name));
        ASSERT_NE (reader, nullptr);
        // The reader was chosen from the file's content, so this checks the data written and not
        // just its extension.
        EXPECT_EQ (reader->getFormatName(), c.format);
    }
    // A name that asks for no format needs --format.
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), path ("e.audio"), "--tail", "0.1", "--quiet" }).exitCode, 2);
    // The same name that was refused a moment ago now works, so the refusal came from the missing
    // format and not from the name itself.
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), path ("e.audio"), "--format", "flac", "--tail", "0.1", "--quiet" }).exitCode, 0);
    auto named = open (folder.getChildFile ("e.audio"));
    ASSERT_NE (named, nullptr);
    EXPECT_EQ (named->getFormatName(), "FLAC file");
}

TEST_F (RenderToolTest, DemoRendersAPhraseThroughAPreset)
{
    const auto output = folder.getChildFile ("demo.wav");
    const auto result = runRenderer ({ "--demo", output.getFullPathName(), "--preset", "Drum Plate S" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    auto reader = open (output);
    ASSERT_NE (reader, nullptr);
    // More than 4 s at 48000 Hz, or 192000 frames.
    EXPECT_GT (reader->lengthInSamples, 4 * 48000);
    // As loud as what else a listener plays: the peak sits at -3 dBFS.
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // The magnitude is taken over both channels. -3 dB is a peak of about 0.708, and the tolerance
    // of 0.1 dB allows roughly 0.700 to 0.716.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (audio.getMagnitude (0, audio.getNumSamples())), -3.0f, 0.1f);
}

// Operating-system failures say why, and a run stopped by a signal leaves nothing.
TEST_F (RenderToolTest, SystemErrorsCarryTheirReasonAndSignalsLeaveNothingBehind)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 1.0);
    const auto out = folder.getChildFile ("out.wav");
    const auto log = folder.getChildFile ("log.txt");
    // A file-size limit fails the write the way a full disk does.
    const int limited = runShell ("ulimit -f 16; \"$MORVANE_RENDER\" '" + input.getFullPathName() + "' '" + out.getFullPathName()
                                  + "' --tail 5 2> '" + log.getFullPathName() + "'");
    EXPECT_NE (limited, 0);
    EXPECT_TRUE (log.loadFileAsString().contains ("failed: File too large")) << log.loadFileAsString();
    EXPECT_FALSE (out.exists());
    EXPECT_TRUE (leftNoPartialFile());

    // Caught while writing: a minute of clicks keeps the reverb busy, and the run is frozen as soon as its
    // partial file appears, so the signal lands mid-render however fast the machine renders that minute.
    const auto longInput = writeInput ("long.wav", 2, 48000.0, 60.0);
    for (auto* signalName : { "TERM", "INT", "HUP", "QUIT", "PIPE", "ALRM", "USR1", "USR2", "XCPU", "VTALRM", "PROF", "SYS",
                              "TRAP", "SEGV", "BUS", "RTMIN+3" })
    {
        SCOPED_TRACE (signalName);
        // Reset for each signal, so that what is found afterwards comes from this round alone.
        out.replaceWithText ("keep me");
        folder.getChildFile ("s.state").deleteFile();
        // ls needs -a because the partial file's name starts with a dot. The signal is sent while
        // the process is stopped and takes effect when CONT wakes it. wait reports 128 plus the
        // signal number for a process killed by one, 143 for TERM, so the final test demands death
        // by signal and not a tidy exit. A shell without job control starts background commands
        // with INT and QUIT ignored, so those two end the run only if the renderer sets its own
        // handling.
        const int status = runShell ("\"$MORVANE_RENDER\" '" + longInput.getFullPathName() + "' '" + out.getFullPathName()
                                     + "' --tail 1 --save-state '" + path ("s.state") + "' & pid=$!; "
                                     + "while ! ls -a '" + folder.getFullPathName() + "' | grep -q partial; do sleep 0.005; done; "
                                     + "kill -STOP $pid; kill -" + signalName + " $pid; kill -CONT $pid; wait $pid; test $? -gt 128");
        EXPECT_EQ (status, 0);
        EXPECT_EQ (out.loadFileAsString(), "keep me");
        EXPECT_FALSE (folder.getChildFile ("s.state").exists());
        EXPECT_TRUE (leftNoPartialFile());
    }
}

TEST_F (RenderToolTest, ReadsFloat64AndReportsShortInputs)
{
    // 64-bit float WAV: read, not refused.
    std::vector<double> samples (2 * 24000, 0.0);
    // One click in the first frame of both channels; the rest of the half second is silent.
    samples[0] = samples[1] = 0.9;
    writeFloat64Wav (folder.getChildFile ("f64.wav"), 2, 48000.0, samples);
    auto result = runRenderer ({ path ("f64.wav"), path ("f64-out.wav"), "--tail", "1", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    auto audio = readAll (folder.getChildFile ("f64-out.wav"));
    // 24000 frames of input and 48000 of tail.
    EXPECT_EQ (audio.getNumSamples(), 72000);
    // Any sound at all must come from that one click, so this shows that the 64-bit samples were
    // decoded and not merely counted.
    EXPECT_GT (audio.getMagnitude (0, 24000), 0.01f);

    // A WAV whose header promises 4 s but holds 1,000 bytes: rendered as far as it goes, with a warning.
    const auto whole = writeInput ("long.wav", 2, 48000.0, 4.0);
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    const auto cut = folder.getChildFile ("cut.wav");
    // The header is copied unchanged and still promises 4 s; only the samples are missing.
    cut.replaceWithData (bytes.getData(), 1000);
    result = runRenderer ({ cut.getFullPathName(), path ("cut-out.wav"), "--tail", "1" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("warning: " + cut.getFullPathName() + " is cut short: its header promises 4.000 s"))
        << result.output;
    // Not padded to the promised 4 s: what the 1,000 bytes hold after the header, then the tail.
    const int rendered = readAll (folder.getChildFile ("cut-out.wav")).getNumSamples() - 48000;
    EXPECT_GT (rendered, 100);
    EXPECT_LE (rendered, 1000 / 6);
}

// Memory stays flat however long the render: ten minutes cost what a second does.
TEST_F (RenderToolTest, StreamingKeepsMemoryFlat)
{
#if MORVANE_RENDERER_SANITIZED
    // Skipping ends the test here at run time, while the rest of it is still compiled.
    GTEST_SKIP() << "a sanitizer's quarantine holds on to freed memory";
#endif
    const auto input = writeInput ("in.wav", 2, 8000.0, 0.1);
    // The two runs share input and options and differ only in tail length, so whatever the program
    // needs just to start cancels out when they are subtracted.
    const long shortRun = peakMemoryOf ({ input.getFullPathName(), path ("short.wav"), "--tail", "1", "--quiet" });
    const long longRun = peakMemoryOf ({ input.getFullPathName(), path ("long.wav"), "--tail", "600", "--quiet" });
    // Must come before the subtraction: two failed runs would both return -1 and their difference
    // of 0 would pass.
    ASSERT_GT (shortRun, 0);
    ASSERT_GT (longRun, 0);
    std::printf ("peak memory: 1 s render %ld kB, 600 s render %ld kB\n", shortRun, longRun);
    // The limit is 10 MB, since both figures are in kB. 600 s at 8000 Hz in two channels of 4-byte
    // floats come to 38.4 MB, so a renderer that kept the whole output would go well past it.
    EXPECT_LT (longRun - shortRun, 10 * 1024); // holding the output whole would take 38 MB more
    // 0.1 s of input is 800 frames and the tail is 4800000, which shows that the long run really
    // rendered all of it.
    EXPECT_EQ (open (folder.getChildFile ("long.wav"))->lengthInSamples, 800 + 600 * 8000);
}

TEST_F (RenderToolTest, AutomationLaneMovesAParameterFromItsFirstPoint)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 3.0);
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), path ("plain.wav"), "--set", "roomSize=20", "--tail", "1", "--quiet" }).exitCode, 0);
    // The roomSize lane starts at 1 s with the value already set, 20, and climbs to 90 at 2 s; the
    // decay lane starts later, at 1.5 s. Nothing may therefore change during the first second. The
    // fixed tail keeps both files equally long however the decay moves.
    const auto moved = runRenderer ({ input.getFullPathName(), path ("moved.wav"), "--set", "roomSize=20", "--tail", "1",
                                      "--automate", "roomSize=1:20,2:90", "--automate", "decay=1.5:0.5", "--quiet" });
    ASSERT_EQ (moved.exitCode, 0) << moved.output;
    const auto plain = readAll (folder.getChildFile ("plain.wav"));
    const auto automated = readAll (folder.getChildFile ("moved.wav"));
    ASSERT_EQ (plain.getNumSamples(), automated.getNumSamples());
    // Identical before the first point; different once the lanes move.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 48000; ++i)
            ASSERT_EQ (plain.getSample (c, i), automated.getSample (c, i)) << "sample " << i;
    float largestDifference = 0.0f;
    // The left channel is enough here, as the aim is only to show that the lanes have an audible
    // effect after 1 s.
    for (int i = 48000; i < plain.getNumSamples(); ++i)
        largestDifference = std::max (largestDifference, std::abs (plain.getSample (0, i) - automated.getSample (0, i)));
    EXPECT_GT (largestDifference, 1.0e-3f);
}

TEST_F (RenderToolTest, ImpulseResponseIsFiniteDecaysAndAsLongAsReported)
{
    const auto ir = folder.getChildFile ("ir.wav");
    const auto result = runRenderer ({ "--impulse", ir.getFullPathName(), "--preset", "Vocal Plate M", "--set", "mix=20" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // Reads the digits after the first opening bracket in the output, so the frame count must be
    // the first thing printed in brackets. With no bracket the result is 0, and the check for more
    // than 48000 fails.
    const auto samples = result.output.fromFirstOccurrenceOf ("(", false, false).getLargeIntValue();
    auto reader = open (ir);
    ASSERT_NE (reader, nullptr);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ (reader->lengthInSamples, samples);
    EXPECT_GT (samples, 48000);
    const auto audio = readAll (ir);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
    // Wet only: no dry impulse at the start, whatever the mix was set to.
    EXPECT_LT (std::abs (audio.getSample (0, 0)), 0.5f);
    const int tenth = audio.getNumSamples() / 10;
    // Compares the first and last tenth of the left channel. A factor of 0.01 means that the end
    // lies at least 40 dB below the start.
    const float start = audio.getRMSLevel (0, 0, tenth), end = audio.getRMSLevel (0, 9 * tenth, tenth);
    EXPECT_GT (start, 1.0e-4f);
    EXPECT_LT (end, start * 0.01f);
}

// Damaged input is rendered as far as it is sound, with a warning that says so.
TEST_F (RenderToolTest, DamagedInputIsRenderedAsFarAsItGoesWithAWarning)
{
    // A FLAC of two seconds, then copies cut short and damaged in the middle.
    const auto flac = folder.getChildFile ("whole.flac");
    {
        juce::AudioBuffer<float> audio (2, 96000);
        // A fixed seed gives the same file each time. Noise compresses poorly and evenly, so half
        // of the file's bytes hold about half of its time, which the frame ranges in the table
        // below depend on.
        juce::Random random (5);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (
            flac.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
        // The writer finishes the FLAC when this scope ends, before the bytes are loaded.
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    juce::MemoryBlock flacBytes;
    flac.loadFileAsData (flacBytes);
    folder.getChildFile ("short.flac").replaceWithData (flacBytes.getData(), flacBytes.getSize() / 2);
    auto damaged = flacBytes;
    // Overwrites 2000 bytes from the middle on and leaves the file's length alone. FLAC frames
    // carry checksums, so a decoder can notice the damage, and the first half stays readable.
    for (size_t i = damaged.getSize() / 2; i < damaged.getSize() / 2 + 2000; ++i)
        damaged[i] = (char) (i * 13);
    folder.getChildFile ("damaged.flac").replaceWithData (damaged.getData(), damaged.getSize());
    // A FLAC named .wav, and a WAV named .ogg: read by what they are.
    folder.getChildFile ("flac-named.wav").replaceWithData (flacBytes.getData(), flacBytes.getSize());
    writeInput ("wav", 2, 48000.0, 0.5).moveFileTo (folder.getChildFile ("wav-named.ogg"));

    // A recorder that crashed: a data size of 0, audio after it.
    writeRawWav (folder.getChildFile ("unfinished.wav"), 48000, 1, 16, 0, 4800);
    // The same with a RIFF size of 0 too.
    {
        const auto crashed = writeRawWav (folder.getChildFile ("crashed.wav"), 48000, 1, 16, 0, 4800);
        juce::FileOutputStream patch (crashed);
        // Byte 4 is the RIFF size. The data size was already written as 0, so neither length in
        // this file is of use and only the 4800 frames themselves tell how long it is.
        patch.setPosition (4);
        patch.writeInt (0);
    }
    // One NaN in a mono float file.
    {
        juce::AudioBuffer<float> audio (1, 4800);
        audio.clear();
        // Mono input becomes stereo output, yet the warning must count this sample once, not once
        // per output channel.
        audio.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            folder.getChildFile ("mono-nan.wav").createOutputStream().release(), 48000.0, 1, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    // 64-bit float cut short.
    writeFloat64Wav (folder.getChildFile ("f64.wav"), 2, 48000.0, std::vector<double> (2 * 48000, 0.25));
    juce::MemoryBlock f64;
    folder.getChildFile ("f64.wav").loadFileAsData (f64);
    // Keeps the 44-byte header from writeFloat64Wav and 12000 frames of 16 bytes, a quarter of the
    // 48000 frames that the header still declares.
    folder.getChildFile ("f64-short.wav").replaceWithData (f64.getData(), 44 + 16 * 12000);
    // Float samples that are not numbers.
    {
        juce::AudioBuffer<float> audio (2, 4800);
        audio.clear();
        audio.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        audio.setSample (1, 20, std::numeric_limits<float>::infinity());
        // A valid sample beside the two bad ones, so the expected count of 2 shows that only the
        // values that are not finite were counted.
        audio.setSample (0, 30, 0.5f);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            folder.getChildFile ("nan.wav").createOutputStream().release(), 48000.0, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    struct Case { const char* input; const char* warning; int minimumFrames, maximumFrames; };
    // A null warning means that the run must print none. The frame limits leave out the tail. They
    // are exact where the input's length is known, and a range for the two damaged FLACs, where
    // the decoder may give up some frames before the damage: at least 20000 and at most half of
    // 96000.
    const Case cases[] = {
        { "short.flac", "is damaged or cut short", 20000, 48000 },
        { "damaged.flac", "is damaged or cut short", 20000, 48000 },
        { "flac-named.wav", nullptr, 96000, 96000 },
        { "wav-named.ogg", nullptr, 24000, 24000 },
        { "unfinished.wav", "has no length in its header", 4800, 4800 },
        { "f64-short.wav", "is cut short", 12000, 12000 },
        { "nan.wav", "2 input samples were NaN or infinite", 4800, 4800 },
        { "mono-nan.wav", "1 input samples were NaN or infinite", 4800, 4800 },
        { "crashed.wav", "has no length in its header", 4800, 4800 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        const auto output = folder.getChildFile (juce::String ("out-") + c.input + ".wav");
        const auto result = runRenderer ({ path (c.input), output.getFullPathName(), "--tail", "0.5", "--bits", "32f" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // Warnings about the file name it right after "warning: ", while those that count samples
        // start with the number. The first character of the expected text tells which form to
        // build.
        if (c.warning != nullptr)
            EXPECT_TRUE (result.output.contains (juce::String ("warning: ") + (juce::CharacterFunctions::isDigit (c.warning[0]) ? juce::String() : path (c.input) + " ") + c.warning))
                << result.output;
        else
            EXPECT_FALSE (result.output.contains ("warning")) << result.output;
        const auto audio = readAll (output);
        // Takes off the tail of 0.5 s, 24000 frames; this holds for the whole table because every
        // input in it runs at 48000 Hz.
        const int rendered = audio.getNumSamples() - 24000;
        EXPECT_GE (rendered, c.minimumFrames);
        EXPECT_LE (rendered, c.maximumFrames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)));
    }

    // Damaged from its first frame on: nothing to render, and nothing written.
    auto ruined = flacBytes;
    // The first 200 bytes stay as they were. The FLAC marker and its stream description end at
    // byte 42, so the file is still recognised as FLAC and the failure has to come from its audio
    // frames.
    for (size_t i = 200; i < ruined.getSize(); ++i)
        ruined[i] = (char) (i * 29);
    folder.getChildFile ("ruined.flac").replaceWithData (ruined.getData(), ruined.getSize());
    const auto refused = runRenderer ({ path ("ruined.flac"), path ("ruined-out.wav") });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_TRUE (refused.output.contains ("can be read") || refused.output.contains ("cannot read")) << refused.output;
    EXPECT_FALSE (folder.getChildFile ("ruined-out.wav").exists());

    // Integer output beyond full scale is clipped by the format, and counted.
    const auto loud = writeInput ("loud.wav", 2, 48000.0, 0.2);
    // The same loud settings are rendered twice. The default 24-bit output cannot hold values
    // beyond full scale and must report them; the 32-bit float output below can, so it must not
    // speak of clipping.
    auto result = runRenderer ({ loud.getFullPathName(), path ("loud-24.wav"), "--set", "mix=0", "--set", "outputGain=24", "--tail", "0" });
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("output samples went beyond full scale and were clipped")) << result.output;
    result = runRenderer ({ loud.getFullPathName(), path ("loud-32.wav"), "--set", "mix=0", "--set", "outputGain=24", "--tail", "0",
                           "--bits", "32f" });
    EXPECT_FALSE (result.output.contains ("clipped")) << result.output;
}

// --tail auto rings out the longest tail the render reaches, automation included.
TEST_F (RenderToolTest, AutoTailFollowsAutomation)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 5.0);
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), path ("set.wav"), "--set", "decay=6", "-q" }).exitCode, 0);
    // The lane starts at 1.5 and reaches 6 at 4 s, still inside the 5 s input. The tail must
    // therefore be as long as with a fixed decay of 6, not as long as the first value would give.
    const auto automated = runRenderer ({ input.getFullPathName(), path ("auto.wav"), "--automate", "decay=2:1.5,4:6", "-q" });
    ASSERT_EQ (automated.exitCode, 0) << automated.output;
    EXPECT_EQ (readAll (folder.getChildFile ("auto.wav")).getNumSamples(), readAll (folder.getChildFile ("set.wav")).getNumSamples());
    // A preset lane counts with its own values: "Dark Plate L" rings longer than the start.
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), path ("plain.wav"), "--preset", "0", "-q" }).exitCode, 0);
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), path ("preset.wav"), "--preset", "0", "--automate", "verbAlgo=3:8", "-q" }).exitCode, 0);
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), path ("dark.wav"), "--preset", "8", "-q" }).exitCode, 0);
    EXPECT_GT (readAll (folder.getChildFile ("preset.wav")).getNumSamples(), readAll (folder.getChildFile ("plain.wav")).getNumSamples());
    // Equality with a plain render of preset 8 shows that the lane brings in that preset's own
    // values; being longer than preset 0 alone could have other causes.
    EXPECT_EQ (readAll (folder.getChildFile ("preset.wav")).getNumSamples(), readAll (folder.getChildFile ("dark.wav")).getNumSamples());
}

namespace
{
// A stereo FLAC of a second of seeded noise.
juce::File writeFlac (const juce::File& file, int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (11);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, 0.4f * (random.nextFloat() - 0.5f));
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (
        file.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
    // The file is finished when the writer goes out of scope on return.
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

// Compares the bits of the samples, which is stricter than comparing numbers: 0.0 and -0.0 count
// as different, and a NaN equals an identical NaN. Shapes are compared first, so memcmp never
// reads past the shorter buffer. Two empty buffers are equal, so callers should know that at least
// one side holds audio.
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

// Whatever carries the input (a name, standard input, a pipe, a process
// substitution), the same file gives the same render; FLAC included.
TEST_F (RenderToolTest, EveryWayInReadsTheSameAudio)
{
    const auto flac = writeFlac (folder.getChildFile ("take.flac"), 48000);
    const auto byName = folder.getChildFile ("by-name.wav");
    ASSERT_EQ (runRenderer ({ flac.getFullPathName(), byName.getFullPathName(), "--tail", "0.3", "-q" }).exitCode, 0);
    const auto expected = readAll (byName);
    // 48000 frames and 0.3 s of tail. Since this render is known not to be empty, an unreadable
    // output in the loop below cannot compare equal to it.
    ASSERT_EQ (expected.getNumSamples(), 48000 + 14400);

    const auto fifo = folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto in = "'" + flac.getFullPathName() + "'";
    struct Case { const char* name; juce::String command; };
    // OUT stands for the quoted output path and is replaced before each run. Process substitution
    // belongs to bash and not to every sh, so that case starts bash itself, with the renderer, the
    // input and the output as $0, $1 and $2. The named pipe gets its writer in the background, as
    // either end waits for the other.
    const Case cases[] = {
        { "standard input", "\"$MORVANE_RENDER\" - OUT --tail 0.3 -q < " + in },
        { "a pipe into standard input", "cat " + in + " | \"$MORVANE_RENDER\" - OUT --tail 0.3 -q" },
        { "a named pipe", "cat " + in + " > '" + fifo.getFullPathName() + "' & \"$MORVANE_RENDER\" '" + fifo.getFullPathName()
                               + "' OUT --tail 0.3 -q" },
        { "a process substitution", "bash -c '\"$0\" <(cat \"$1\") \"$2\" --tail 0.3 -q' \"$MORVANE_RENDER\" " + in + " OUT" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = folder.getChildFile ("out.wav");
        // Removes the previous case's file, which would otherwise pass for this one's result if
        // nothing were written.
        out.deleteFile();
        const auto log = folder.getChildFile ("log.txt");
        // The redirection is added at the end and so belongs to the last command, which is the one
        // that runs the renderer in all four cases.
        ASSERT_EQ (runShell (c.command.replace ("OUT", "'" + out.getFullPathName() + "'") + " 2> '" + log.getFullPathName() + "'"), 0)
            << log.loadFileAsString();
        EXPECT_TRUE (log.loadFileAsString().isEmpty()) << log.loadFileAsString();
        EXPECT_TRUE (sameAudio (readAll (out), expected));
    }
}

// A length the header declares is checked against what the file holds: an RF64
// that declares 5 GiB on a few kilobytes is rendered as far as it goes.
TEST_F (RenderToolTest, Rf64LengthsAreCheckedAgainstTheFile)
{
    const auto file = folder.getChildFile ("big.wav");
    {
        constexpr int frames = 4800, frameBytes = 4;
        // 5368709120 bytes, more than a 32-bit size field can hold, which is the reason RF64
        // exists.
        constexpr juce::int64 declared = 5LL << 30;
        juce::FileOutputStream out (file);
        out.write ("RF64", 4);
        // All ones here, and again in the data chunk's size, tell a reader to take the real length
        // from the ds64 chunk.
        out.writeInt (-1);
        out.write ("WAVEds64", 8);
        // Three 64-bit numbers and one 32-bit count make 28 bytes.
        out.writeInt (28);
        // 72 is what follows the RIFF size besides the samples: 4 bytes for WAVE, 36 for the ds64
        // chunk, 24 for the format chunk and 8 for the data header.
        out.writeInt64 (declared + 72);
        out.writeInt64 (declared);
        out.writeInt64 (declared / frameBytes);
        // The number of entries in the optional table of further chunk sizes; none follow.
        out.writeInt (0);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt (48000);
        out.writeInt (48000 * frameBytes);
        out.writeShort (frameBytes);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (-1);
        for (int i = 0; i < frames * frameBytes; ++i)
            out.writeByte ((char) ((i * 29) & 0x3f));
    }
    const auto output = folder.getChildFile ("out.wav");
    const auto result = runRenderer ({ file.getFullPathName(), output.getFullPathName(), "--tail", "0.1" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("is cut short")) << result.output;
    // The 4800 frames really present and 0.1 s of tail, not the 1342177280 frames declared.
    EXPECT_EQ (readAll (output).getNumSamples(), 4800 + 4800);
}

// Both files a render writes are put in place only when both are whole: a state
// that cannot be written leaves the old render where it was.
TEST_F (RenderToolTest, AFailedStateWriteKeepsTheOldOutput)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 0.3);
    const auto out = folder.getChildFile ("out.wav");
    out.replaceWithText ("keep me");
    // /dev/full can be opened like any device but fails each write with "no space left", so the
    // error appears only once the state is being written and not when its path is checked.
    const auto result = runRenderer ({ input.getFullPathName(), out.getFullPathName(), "--tail", "0.1", "--save-state", "/dev/full" });
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("No space left on device")) << result.output;
    EXPECT_EQ (out.loadFileAsString(), "keep me");
    EXPECT_TRUE (leftNoPartialFile());
}

// A replaced file keeps what it had besides its bytes: mode, owner and group,
// extended attributes, and the other names it has (hard links).
TEST_F (RenderToolTest, AReplacedFileKeepsItsOwnerAttributesAndLinks)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 0.3);
    const auto out = folder.getChildFile ("out.wav"), otherName = folder.getChildFile ("other-name.wav");
    out.replaceWithText ("old");
    ASSERT_EQ (::chmod (out.getFullPathName().toRawUTF8(), 0600), 0);
    // Only root may give a file away, so ownership is tested just when the tests run as root. For
    // other users the file keeps their own id either way and the check would prove nothing.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
    {
        ASSERT_EQ (::chown (out.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    }
    // Some file systems do not take user attributes. The result is remembered, and the later check
    // is left out where setting one failed.
    const bool attributes = ::setxattr (out.getFullPathName().toRawUTF8(), "user.morvane", "kept", 4, 0) == 0;

    ASSERT_EQ (runRenderer ({ input.getFullPathName(), out.getFullPathName(), "--tail", "0.1", "-q" }).exitCode, 0);
    struct stat info {};
    ASSERT_EQ (::stat (out.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0600u);
    if (asRoot)
    {
        EXPECT_EQ (info.st_uid, 65534u);
        EXPECT_EQ (info.st_gid, 65534u);
    }
    if (attributes)
    {
        // The attribute was stored as 4 bytes without a terminator; the zero-filled buffer
        // supplies it for the string comparison.
        char value[16] = {};
        EXPECT_EQ (::getxattr (out.getFullPathName().toRawUTF8(), "user.morvane", value, sizeof (value)), 4);
        EXPECT_STREQ (value, "kept");
    }
    EXPECT_EQ (readAll (out).getNumSamples(), 14400 + 4800);

    // With a second name, the file is rewritten in place: both names see the render.
    ASSERT_EQ (::link (out.getFullPathName().toRawUTF8(), otherName.getFullPathName().toRawUTF8()), 0);
    // The tail grows from 0.1 to 0.2 s so that this render has 24000 frames instead of 19200.
    // Finding the new length under the other name shows that both names still lead to one file,
    // which replacing it by a rename would have broken.
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), out.getFullPathName(), "--tail", "0.2", "-q" }).exitCode, 0);
    EXPECT_EQ (readAll (otherName).getNumSamples(), 14400 + 9600);
    EXPECT_TRUE (leftNoPartialFile());
}

// Closed standard descriptors are never reused for audio; standard output that
// is the input is refused whatever its open mode; standard output onto a file gets
// a finished header.
TEST_F (RenderToolTest, StandardDescriptorsAreCheckedBeforeUse)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 0.3);
    juce::MemoryBlock inputBytes;
    input.loadFileAsData (inputBytes);
    const auto in = "'" + input.getFullPathName() + "'";
    struct Case { const char* name; juce::String command; };
    // A closed descriptor's number goes to the next file opened, so without a check audio could
    // land in, or be read from, the wrong file. The forms 1<> and >> open the input without
    // truncating it, so the shell does no harm itself and any change is the renderer's. timeout
    // turns a hang into status 124, which the check for 2 rejects.
    const Case refused[] = {
        { "standard output closed", "timeout 30 \"$MORVANE_RENDER\" " + in + " - --tail 0.1 >&-" },
        { "standard input closed", "timeout 30 \"$MORVANE_RENDER\" - '" + path ("o.wav") + "' <&-" },
        { "standard output onto the input, read-write", "timeout 30 \"$MORVANE_RENDER\" " + in + " - --tail 0.1 1<> " + in },
        { "standard output appending to the input", "timeout 30 \"$MORVANE_RENDER\" " + in + " - --tail 0.1 >> " + in },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        const int status = runShell (c.command + " 2> /dev/null");
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 2) << status;
        juce::MemoryBlock now;
        input.loadFileAsData (now);
        EXPECT_EQ (now, inputBytes);
    }
    EXPECT_FALSE (folder.getChildFile ("o.wav").exists());

    const auto direct = folder.getChildFile ("direct.wav"), redirected = folder.getChildFile ("redirected.wav");
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), direct.getFullPathName(), "--tail", "0.2", "-q" }).exitCode, 0);
    // Redirected straight to a file, standard output can be rewound, so the lengths can be filled
    // in at the end; compare the piped render, whose header leaves the length unknown.
    ASSERT_EQ (runShell ("\"$MORVANE_RENDER\" " + in + " - --tail 0.2 > '" + redirected.getFullPathName() + "'"), 0);
    juce::MemoryBlock a, b;
    direct.loadFileAsData (a);
    redirected.loadFileAsData (b);
    EXPECT_EQ (a, b); // the same header, lengths included, and the same samples
}

// Numbers as scripts print them, "--" before names that start with '-', a name as
// long as the system allows, and automation after the input's end that does not
// stretch the automatic tail.
TEST_F (RenderToolTest, CommandLineTakesWhatScriptsWrite)
{
    const auto input = writeInput ("-dash.wav", 2, 48000.0, 0.5);
    // 251 letters and the extension make 255 bytes, the longest name common Linux file systems
    // take. A temporary name built by adding to it would be too long.
    const auto longName = juce::String::repeatedString ("n", 251) + ".wav";
    // The cd makes both names relative, so the input really begins with a dash and would be read
    // as an option without the marker before it. 1.5e1 is 15, and 1e-1 is 0.1 s, or 4800 frames of
    // tail.
    ASSERT_EQ (runShell ("cd '" + folder.getFullPathName() + "' && \"$MORVANE_RENDER\" --set mix=1.5e1 --tail 1e-1 -q -- -dash.wav "
                         + longName),
               0);
    EXPECT_EQ (readAll (folder.getChildFile (longName)).getNumSamples(), 24000 + 4800);

    const auto automated = folder.getChildFile ("automated.wav"), plain = folder.getChildFile ("plain.wav");
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), plain.getFullPathName(), "--set", "decay=1", "-q" }).exitCode, 0);
    // The only point lies at 20 s, long after the input's end at 0.5 s. A tail measured from the
    // lane's value of 12 would be longer than the plain render's with a decay of 1, so equal
    // lengths show that the point was left out.
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), automated.getFullPathName(), "--set", "decay=1", "--automate", "decay=20:12", "-q" }).exitCode, 0);
    EXPECT_EQ (readAll (automated).getNumSamples(), readAll (plain).getNumSamples());
    EXPECT_TRUE (leftNoPartialFile());

    // A name in another encoding than UTF-8 is named as the problem, not its format.
    const auto log = folder.getChildFile ("log.txt");
    // The doubled backslash leaves the escape for the shell's printf, which turns octal 351 into
    // the byte E9. That is an accented e in Latin-1, but followed by a dot it is not valid UTF-8.
    const int status = runShell ("cd '" + folder.getFullPathName() + "' && \"$MORVANE_RENDER\" -- -dash.wav \"$(printf 'caf\\351.wav')\" 2> log.txt");
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 2);
    EXPECT_TRUE (log.loadFileAsString().contains ("is not UTF-8 text")) << log.loadFileAsString();
}

// A float file with an absurd sample (+60 dBFS and beyond) is clipped to the
// ceiling with a counted warning; the render after it is not silenced.
TEST_F (RenderToolTest, AbsurdInputSamplesAreClippedAndCounted)
{
    const auto file = folder.getChildFile ("absurd.wav");
    {
        juce::AudioBuffer<float> audio (1, 48000);
        // Half a second of silence and then a quiet sine. The bad samples sit in the silent half,
        // so the sine shows how the reverb fares after them.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, i >= 24000 ? 0.1f * (float) std::sin (i * 0.05) : 0.0f);
        // Near the largest float, about 3.4e38. +60 dBFS is an amplitude of 1000, so this sample
        // and the negative one after it both lie far beyond the limit, one on each side of zero.
        audio.setSample (0, 100, 3.0e38f);
        audio.setSample (0, 200, -1.0e8f);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            file.createOutputStream().release(), 48000.0, 1, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    const auto out = folder.getChildFile ("out.wav");
    const auto result = runRenderer ({ file.getFullPathName(), out.getFullPathName(), "--tail", "0.2", "--bits", "32f" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("2 input samples were beyond +60 dBFS")) << result.output;
    const auto audio = readAll (out);
    ASSERT_EQ (audio.getNumSamples(), 48000 + 9600);
    // Looks well inside the sine, from frame 40000 on, where silence would mean that the early
    // samples had stopped the reverb for good.
    EXPECT_GT (audio.getMagnitude (0, 40000, 8000), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
}

// The copy of standard input never stays in the temporary folder: not when the
// copy fails (a file-size limit) nor when the run is killed while it copies.
TEST_F (RenderToolTest, TheCopyOfStandardInputLeavesNothingBehind)
{
    const auto input = writeInput ("long.wav", 2, 48000.0, 10.0);
    const auto temporary = folder.getChildFile ("tmp");
    ASSERT_TRUE (temporary.createDirectory());
    const auto out = folder.getChildFile ("out.wav");
    // Placed directly before the command, the setting reaches only the renderer, whose temporary
    // files then land in a folder that can be checked for being empty.
    const auto environment = "TMPDIR='" + temporary.getFullPathName() + "' ";
    const auto log = folder.getChildFile ("log.txt");
    // The input holds about 2.9 MB and the limit is at most 16 kB, so the copy must fail long
    // before it is complete.
    const int limited = runShell ("ulimit -f 16; " + environment + "\"$MORVANE_RENDER\" - '" + out.getFullPathName() + "' < '"
                                  + input.getFullPathName() + "' 2> '" + log.getFullPathName() + "'");
    EXPECT_TRUE (WIFEXITED (limited) && WEXITSTATUS (limited) == 1) << limited;
    EXPECT_TRUE (log.loadFileAsString().contains ("cannot keep a copy of standard input")) << log.loadFileAsString();
    EXPECT_TRUE (temporary.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty());

    // The sleep keeps the pipe open after cat is done, so the renderer is still waiting for more
    // input when KILL arrives a second later. $! is the last process of the pipeline, the
    // renderer. KILL cannot be caught, so no clean-up code runs, and the copy must already be
    // without a name in the folder by then.
    runShell ("{ cat '" + input.getFullPathName() + "'; sleep 5; } | " + environment + "\"$MORVANE_RENDER\" - '"
              + out.getFullPathName() + "' & pid=$!; sleep 1; kill -KILL $pid; wait $pid");
    EXPECT_TRUE (temporary.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty());
    EXPECT_FALSE (out.exists());
}

// The renderer keeps running on plain x86-64, and its AVX2 build (which this
// machine takes where it can) gives the same samples: the same renders on an
// emulated CPU without AVX, where one AVX instruction would stop it, and here.
TEST_F (RenderToolTest, ACpuWithoutAvxRendersTheSameSamples)
{
#if ! MORVANE_AVX2_PATH
    GTEST_SKIP() << "built without the AVX2 path (the sanitizer trees)";
#endif
    const juce::File emulator ("/usr/bin/qemu-x86_64");
    if (! emulator.existsAsFile())
        GTEST_SKIP() << "qemu-user is not installed";

    juce::Random random (3);
    juce::AudioBuffer<float> noise (2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, 0.4f * (random.nextFloat() - 0.5f));
    const auto stereo = folder.getChildFile ("noise.wav"), mono = folder.getChildFile ("mono.wav");
    // Both files hold the same 48000 frames of noise. At 44100 Hz that lasts about 1.09 s, so
    // every automation point used below, the last at 1 s, falls inside the input.
    for (const auto& [file, channels, rate] : { std::tuple { stereo, 2, 48000.0 }, std::tuple { mono, 1, 44100.0 } })
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned) channels, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
    }

    // The output path is missing here and is put in after the input for each run. A block of 37 is
    // not a multiple of 4 or 8, so vector loops of those widths have samples left over to handle.
    const juce::StringArray renders[] = {
        { stereo.getFullPathName(), "--preset", "8", "--set", "colorWarmth=60", "--set", "focusStrength=50",
          "--set", "colorAir=40", "--tail", "1" },
        { mono.getFullPathName(), "--preset", "1", "--automate", "roomSize=0.2:20,0.8:80", "--automate",
          "verbAlgo=0.5:13", "--automate", "eqHiCut=0.3:2000,1:18000", "--block", "37", "--tail", "1" },
    };
    int index = 0;
    // A copy of the list, because the loop changes it.
    for (auto arguments : renders)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto here = folder.getChildFile ("here" + juce::String (index) + ".wav");
        const auto emulated = folder.getChildFile ("emulated" + juce::String (index++) + ".wav");
        // Index 1 is the output's place, right after the input. The emulated run overwrites only
        // this entry, so both runs get the same options in the same order.
        arguments.insert (1, here.getFullPathName());
        arguments.addArray ({ "--bits", "32f", "--quiet" });
        const auto native = runRenderer (arguments);
        ASSERT_EQ (native.exitCode, 0) << native.output;

        arguments.set (1, emulated.getFullPathName());
        // Nehalem is a CPU model with SSE4.2 and no AVX; the emulator stops a program that uses an
        // instruction the model lacks.
        juce::StringArray command { emulator.getFullPathName(), "-cpu", "Nehalem", MORVANE_RENDER };
        command.addArray (arguments);
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = process.readAllProcessOutput();
        // Twice the time runRenderer allows, as emulation is much slower than the real CPU.
        ASSERT_TRUE (process.waitForProcessToFinish (120000));
        ASSERT_EQ (process.getExitCode(), 0u) << output;

        juce::MemoryBlock a, b;
        ASSERT_TRUE (here.loadFileAsData (a));
        ASSERT_TRUE (emulated.loadFileAsData (b));
        // Two empty or header-only files would also be equal. Each render lasts about 2 s in
        // stereo 32-bit float, over 700000 bytes, so this limit rules such a match out.
        EXPECT_GT (a.getSize(), 100000u);
        EXPECT_TRUE (a == b);
    }
}
