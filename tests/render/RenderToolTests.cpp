#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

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
};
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
                          "--quiet", "--list-presets", "--list-params", "--demo" })
        EXPECT_TRUE (help.output.contains (option)) << option;
    EXPECT_TRUE (help.output.contains ("[auto: the plug-in's tail]"));
    EXPECT_TRUE (help.output.contains ("[512]"));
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
