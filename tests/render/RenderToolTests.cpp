#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the built morvane-render end to end, as a user would from a shell.
namespace
{
struct Result
{
    int exitCode;
    juce::String output;
};

Result runRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command { MORVANE_RENDER };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

// Runs the renderer through the shell (for ulimit, signals), returns the exit status.
int runShell (const juce::String& script)
{
    return std::system (("MORVANE_RENDER='" + juce::String (MORVANE_RENDER) + "'; " + script).toRawUTF8());
}

// Peak resident memory (kB) of one renderer run.
long peakMemoryOf (const juce::StringArray& arguments)
{
    std::vector<std::string> words { MORVANE_RENDER };
    for (const auto& a : arguments)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        execv (argv[0], argv.data());
        _exit (127);
    }
    int status = 0;
    rusage usage {};
    wait4 (child, &status, 0, &usage);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? usage.ru_maxrss : -1;
}

struct RenderToolTest : ::testing::Test
{
    juce::TemporaryFile folderHolder;
    juce::File folder = folderHolder.getFile();

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeInput (const juce::String& name, int channels, double sampleRate, double seconds)
    {
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> audio (channels, (int) (seconds * sampleRate));
        audio.clear();
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < audio.getNumSamples(); i += 4000)
                audio.setSample (c, i, 0.8f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate,
                                                                              (unsigned) channels, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }

    juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }

    static juce::AudioBuffer<float> readAll (const juce::File& file)
    {
        auto reader = open (file);
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    bool leftNoPartialFile() const { return folder.findChildFiles (juce::File::findFiles, false, ".*partial*").isEmpty(); }
};

// A WAV of 64-bit float samples, which JUCE cannot write: the header by hand.
void writeFloat64Wav (const juce::File& file, int channels, double sampleRate, const std::vector<double>& interleaved)
{
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    const auto dataBytes = (int) (interleaved.size() * sizeof (double));
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) sampleRate * channels * 8);
    out.writeShort ((short) (channels * 8));
    out.writeShort (64);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    out.write (interleaved.data(), (size_t) dataBytes);
}
} // namespace

TEST_F (RenderToolTest, ListsPresetsAndParameters)
{
    const auto presets = runRenderer ({ "--list-presets" });
    EXPECT_EQ (presets.exitCode, 0);
    EXPECT_TRUE (presets.output.contains ("8  Dark Plate L"));
    const auto parameters = runRenderer ({ "--list-params" });
    EXPECT_EQ (parameters.exitCode, 0);
    EXPECT_TRUE (parameters.output.contains ("dampingHiFreq"));
    EXPECT_TRUE (parameters.output.contains ("1000 to 20000"));
    EXPECT_TRUE (parameters.output.contains ("Hi Damp Freq"));
    EXPECT_TRUE (parameters.output.containsWholeWord ("Hz"));
    // Only what a user changes: not the editor's page nor the internal engine values.
    for (auto* hidden : { "pageNum", "inDamp", "wander", "_i_000" })
        EXPECT_FALSE (parameters.output.contains (hidden)) << hidden;
    const auto both = runRenderer ({ "--list-presets", "--list-params" });
    EXPECT_EQ (both.exitCode, 0);
    EXPECT_TRUE (both.output.contains ("8  Dark Plate L") && both.output.contains ("dampingHiFreq"));
}

TEST_F (RenderToolTest, HelpDescribesEveryOptionWithItsDefault)
{
    const auto help = runRenderer ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    for (auto* option : { "--preset", "--set", "--state", "--save-state", "--tail", "--block", "--format", "--bits",
                          "--quiet", "--list-presets", "--list-params", "--demo", "--impulse", "--automate", "--rate" })
        EXPECT_TRUE (help.output.contains (option)) << option;
    EXPECT_TRUE (help.output.contains ("[auto: the plug-in's tail]"));
    EXPECT_TRUE (help.output.contains ("[512]"));
    EXPECT_TRUE (help.output.contains ("cut short is rendered as far as it goes, with a warning"));
}

TEST_F (RenderToolTest, RendersStereoAndMonoFilesWithTheirTail)
{
    struct Case { const char* name; int channels; double sampleRate; const char* format; const char* bits; };
    const Case cases[] = { { "stereo.wav", 2, 48000.0, "wav", "24" }, { "mono.wav", 1, 44100.0, "flac", "16" },
                           { "float.wav", 2, 96000.0, "wav", "32f" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = writeInput (c.name, c.channels, c.sampleRate, 1.0);
        const auto output = folder.getChildFile (juce::String ("out-") + c.name + "." + c.format);
        const auto result = runRenderer ({ input.getFullPathName(), output.getFullPathName(), "--preset", "Vocal Plate M",
                                           "--set", "mix=60", "--tail", "1.5", "--block", "333", "--format", c.format,
                                           "--bits", c.bits });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains (output.getFullPathName()));
        auto reader = open (output);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, c.sampleRate);
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) (2.5 * c.sampleRate));
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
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
    EXPECT_TRUE (first.output.isEmpty());
    // "Bright Plate S" with decay 0.5 s reports 0.010 + 0.5 x 1.75 + 0.08 + 0.002 x 30 = 1.025 s of tail.
    EXPECT_NEAR ((double) open (folder.getChildFile ("a.wav"))->lengthInSamples / 48000.0, 0.5 + 1.025, 0.001);

    const auto again = path ("again.state");
    auto second = runRenderer ({ input.getFullPathName(), path ("b.wav"), "--state", state, "--save-state", again });
    ASSERT_EQ (second.exitCode, 0) << second.output;
    juce::MemoryBlock a, b;
    juce::File (state).loadFileAsData (a);
    juce::File (again).loadFileAsData (b);
    EXPECT_EQ (a, b);
}

TEST_F (RenderToolTest, ErrorsAreClearAndLeaveTheOutputAlone)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 0.2);
    const auto notAudio = folder.getChildFile ("notes.txt");
    notAudio.replaceWithText ("not audio");
    const auto existing = folder.getChildFile ("existing.wav");
    existing.replaceWithText ("keep me");
    const auto empty = writeInput ("empty.wav", 2, 48000.0, 0.0);

    struct Case { juce::StringArray arguments; const char* message; };
    const Case cases[] = {
        { { path ("missing.wav"), existing.getFullPathName() }, "does not exist" },
        { { notAudio.getFullPathName(), existing.getFullPathName() }, "cannot read" },
        { { input.getFullPathName(), existing.getFullPathName(), "--preset", "Huge Hall" }, "unknown preset" },
        { { input.getFullPathName(), existing.getFullPathName(), "--preset", "27" }, "unknown preset" },
        { { input.getFullPathName(), existing.getFullPathName(), "--set", "size=3" }, "unknown parameter" },
        { { input.getFullPathName(), existing.getFullPathName(), "--set", "mix=140" }, "outside its range 0 to 100" },
        { { input.getFullPathName(), existing.getFullPathName(), "--set", "decay=long" }, "not a number" },
        { { input.getFullPathName(), existing.getFullPathName(), "--bits", "12" }, "--bits" },
        { { input.getFullPathName(), path ("out.flac"), "--bits", "32f" }, "FLAC holds 16 or 24 bits" },
        { { input.getFullPathName(), existing.getFullPathName(), "--format", "flac" }, "named as wav but --format says flac" },
        { { input.getFullPathName(), folder.getFullPathName() }, "is a folder" },
        { { input.getFullPathName(), folder.getFullPathName() + "/" }, "is a folder" },
        { { input.getFullPathName(), existing.getFullPathName(), "--save-state", folder.getFullPathName() }, "is a folder" },
        { { input.getFullPathName(), existing.getFullPathName(), "--state", path ("none.state") }, "cannot read the state" },
        { { input.getFullPathName(), existing.getFullPathName(), "--state", notAudio.getFullPathName() }, "notes.txt is not a Morvane state" },
        { { input.getFullPathName(), existing.getFullPathName(), "--state", input.getFullPathName() }, "in.wav is not a Morvane state" },
        { { input.getFullPathName(), existing.getFullPathName(), "--set", "verbAlgo=5.5" }, "not a whole number" },
        { { input.getFullPathName(), existing.getFullPathName(), "--set", "wander=0.5" }, "not a setting" },
        { { input.getFullPathName(), path ("no/such/folder/out.wav") }, "folder does not exist" },
        { { input.getFullPathName() }, "need an input and an output" },
        { { input.getFullPathName(), existing.getFullPathName(), "--tail", "100000" }, "at most 600 s" },
        { { empty.getFullPathName(), existing.getFullPathName() }, "holds no audio" },
        { { input.getFullPathName(), existing.getFullPathName(), "--save-state", path ("no/such/a.state") }, "its folder does not exist" },
        { { input.getFullPathName(), existing.getFullPathName(), "--automate", "decay=1:2,0.5:3" }, "times must increase" },
        { { input.getFullPathName(), existing.getFullPathName(), "--automate", "decay=1" }, "is not SECONDS:VALUE" },
        { { input.getFullPathName(), existing.getFullPathName(), "--automate", "decay=1:50" }, "outside its range" },
        { { input.getFullPathName(), existing.getFullPathName(), "--automate", "room=1:50" }, "unknown parameter" },
        { { input.getFullPathName(), existing.getFullPathName(), "--automate", "verbAlgo=1:2.5" }, "not a whole number" },
        { { "--impulse", path ("ir.flac") }, "32-bit float WAV" },
        { { "--impulse", existing.getFullPathName(), "--bits", "24" }, "32-bit float WAV" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = runRenderer (c.arguments);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_EQ (existing.loadFileAsString(), "keep me");
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, false, "*.flac;.*partial*").isEmpty());
    }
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
        EXPECT_EQ (reader->getFormatName(), c.format);
    }
    // A name that asks for no format gets WAV.
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), path ("e.audio"), "--tail", "0.1", "--quiet" }).exitCode, 0);
    EXPECT_TRUE (folder.getChildFile ("e.audio").loadFileAsString().startsWith ("RIFF"));
}

TEST_F (RenderToolTest, DemoRendersAPhraseThroughAPreset)
{
    const auto output = folder.getChildFile ("demo.wav");
    const auto result = runRenderer ({ "--demo", output.getFullPathName(), "--preset", "Drum Plate S" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    auto reader = open (output);
    ASSERT_NE (reader, nullptr);
    EXPECT_GT (reader->lengthInSamples, 4 * 48000);
    // As loud as what else a listener plays: the peak sits at -3 dBFS.
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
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

    // A render long enough to be caught while writing: a minute of clicks keeps the reverb busy.
    const auto longInput = writeInput ("long.wav", 2, 48000.0, 60.0);
    for (auto* signalName : { "TERM", "INT" })
    {
        SCOPED_TRACE (signalName);
        out.replaceWithText ("keep me");
        const int status = runShell ("\"$MORVANE_RENDER\" '" + longInput.getFullPathName() + "' '" + out.getFullPathName()
                                     + "' --tail 1 --save-state '" + path ("s.state") + "' & pid=$!; "
                                     + "while ! ls -a '" + folder.getFullPathName() + "' | grep -q partial; do sleep 0.05; done; "
                                     + "sleep 0.2; kill -" + signalName + " $pid; wait $pid; test $? -gt 128");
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
    samples[0] = samples[1] = 0.9;
    writeFloat64Wav (folder.getChildFile ("f64.wav"), 2, 48000.0, samples);
    auto result = runRenderer ({ path ("f64.wav"), path ("f64-out.wav"), "--tail", "1", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    auto audio = readAll (folder.getChildFile ("f64-out.wav"));
    EXPECT_EQ (audio.getNumSamples(), 72000);
    EXPECT_GT (audio.getMagnitude (0, 24000), 0.01f);

    // A WAV whose header promises 4 s but holds 1,000 bytes: rendered as far as it goes, with a warning.
    const auto whole = writeInput ("long.wav", 2, 48000.0, 4.0);
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    const auto cut = folder.getChildFile ("cut.wav");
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
    const auto input = writeInput ("in.wav", 2, 8000.0, 0.1);
    const long shortRun = peakMemoryOf ({ input.getFullPathName(), path ("short.wav"), "--tail", "1", "--quiet" });
    const long longRun = peakMemoryOf ({ input.getFullPathName(), path ("long.wav"), "--tail", "600", "--quiet" });
    ASSERT_GT (shortRun, 0);
    ASSERT_GT (longRun, 0);
    std::printf ("peak memory: 1 s render %ld kB, 600 s render %ld kB\n", shortRun, longRun);
    EXPECT_LT (longRun - shortRun, 10 * 1024); // holding the output whole would take 38 MB more
    EXPECT_EQ (open (folder.getChildFile ("long.wav"))->lengthInSamples, 800 + 600 * 8000);
}

TEST_F (RenderToolTest, AutomationLaneMovesAParameterFromItsFirstPoint)
{
    const auto input = writeInput ("in.wav", 2, 48000.0, 3.0);
    ASSERT_EQ (runRenderer ({ input.getFullPathName(), path ("plain.wav"), "--set", "roomSize=20", "--tail", "1", "--quiet" }).exitCode, 0);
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
    for (int i = 48000; i < plain.getNumSamples(); ++i)
        largestDifference = std::max (largestDifference, std::abs (plain.getSample (0, i) - automated.getSample (0, i)));
    EXPECT_GT (largestDifference, 1.0e-3f);
}

TEST_F (RenderToolTest, ImpulseResponseIsFiniteDecaysAndAsLongAsReported)
{
    const auto ir = folder.getChildFile ("ir.wav");
    const auto result = runRenderer ({ "--impulse", ir.getFullPathName(), "--preset", "Vocal Plate M", "--set", "mix=20" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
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
    const float start = audio.getRMSLevel (0, 0, tenth), end = audio.getRMSLevel (0, 9 * tenth, tenth);
    EXPECT_GT (start, 1.0e-4f);
    EXPECT_LT (end, start * 0.01f);
}
