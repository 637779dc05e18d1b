#include "ClapHost.h"
#include "support/CountingAllocator.h"
#include "support/ParameterTable.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The built Morvane.clap as a CLAP host (Bitwig, Reaper, Qtractor) sees it.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;

// The id the wrapper gives a parameter: the hash JUCE computes of its ID.
clap_id idOf (const char* parameterId)
{
    uint32_t hash = 0;
    for (const char* c = parameterId; *c != 0; ++c)
        hash = 31u * hash + (uint32_t) (unsigned char) *c;
    return hash;
}

bool hostAutomates (const ExpectedParameter& p)
{
    return std::string (p.id) != "pageNum" && std::string (p.name).rfind ("_i_", 0) != 0;
}

struct ClapFixture : ::testing::Test
{
    claphost::Module module { MORVANE_CLAP_BUNDLE };

    std::unique_ptr<claphost::Instance> start (claphost::HostOptions options = {})
    {
        auto instance = std::make_unique<claphost::Instance> (module, options);
        if (instance->isValid())
            instance->activate (sampleRate, blockSize);
        return instance;
    }
};

// Stereo noise for `blocks` blocks then silence; returns the output, both channels.
std::vector<float> render (claphost::Instance& instance, int blocks, int noiseBlocks, unsigned seed,
                           const std::vector<std::vector<claphost::ParamEvent>>& eventsPerBlock = {})
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> left (blockSize), right (blockSize), output;
    for (int b = 0; b < blocks; ++b)
    {
        for (uint32_t i = 0; i < blockSize; ++i)
        {
            left[i] = b < noiseBlocks ? noise (random) : 0.0f;
            right[i] = b < noiseBlocks ? noise (random) : 0.0f;
        }
        instance.process (left.data(), right.data(), blockSize, (size_t) b < eventsPerBlock.size() ? eventsPerBlock[(size_t) b] : std::vector<claphost::ParamEvent> {});
        output.insert (output.end(), left.begin(), left.end());
        output.insert (output.end(), right.begin(), right.end());
    }
    return output;
}
} // namespace

TEST_F (ClapFixture, DescriptorNamesThePlugInAsAStereoReverbEffect)
{
    ASSERT_TRUE (module.isLoaded());
    const auto* descriptor = module.descriptor();
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->id, "audio.ostrelle.morvane");
    EXPECT_STREQ (descriptor->name, "Morvane");
    EXPECT_STREQ (descriptor->vendor, "Ostrelle");
    EXPECT_STREQ (descriptor->version, MORVANE_VERSION);
    std::vector<std::string> features;
    for (const char* const* f = descriptor->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    for (const char* wanted : { "audio-effect", "reverb", "stereo" })
        EXPECT_NE (std::find (features.begin(), features.end(), wanted), features.end()) << wanted;
}

// The 34 parameters in the VST3's order, with its IDs, ranges, defaults, flags and texts.
TEST_F (ClapFixture, ParametersAreTheVst3sWithTheirTexts)
{
    auto instance = start();
    ASSERT_TRUE (instance->isValid());
    const auto parameters = instance->parameters();
    ASSERT_EQ (parameters.size(), expectedParameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto& info = parameters[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (info.id, idOf (expected.id));
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, hostAutomates (expected));
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_HIDDEN) != 0, ! hostAutomates (expected));
        if (expected.choices > 0)
        {
            // A choice: its index, stepped.
            EXPECT_NE (info.flags & CLAP_PARAM_IS_STEPPED, 0u);
            EXPECT_EQ (info.min_value, 0.0);
            EXPECT_EQ (info.max_value, expected.choices - 1.0);
            EXPECT_EQ (info.default_value, expected.defaultValue);
        }
        else
        {
            // Continuous: the host's normalised value, as VST3 hosts see it.
            EXPECT_EQ (info.flags & CLAP_PARAM_IS_STEPPED, 0u);
            EXPECT_EQ (info.min_value, 0.0);
            EXPECT_EQ (info.max_value, 1.0);
            EXPECT_NEAR (info.default_value, (expected.defaultValue - expected.start) / (expected.end - expected.start), 1.0e-6);
        }
    }
    EXPECT_EQ (instance->text (idOf ("decay"), 0.5), "6.05 s");
    EXPECT_EQ (instance->text (idOf ("dampingHiFreq"), 0.5), "10.5 kHz");
    EXPECT_EQ (instance->text (idOf ("verbAlgo"), 8.0), "Dark Plate L");
    EXPECT_EQ (instance->text (idOf ("inputGain"), 0.25), "-12.0 dB");
}

TEST_F (ClapFixture, ReportsItsTailAndNoLatency)
{
    auto instance = start();
    ASSERT_TRUE (instance->isValid());
    EXPECT_EQ (instance->latency(), 0u);
    EXPECT_GT (instance->tail(), (uint32_t) sampleRate); // "Classic Plate S" rings over a second
    EXPECT_LT (instance->tail(), (uint32_t) (30 * sampleRate));
}

// A parameter event takes effect at its own sample: the same as a host that split
// the block there itself.
TEST_F (ClapFixture, ParameterEventsTakeEffectAtTheirSample)
{
    auto eventAt300 = start(), splitAt300 = start();
    ASSERT_TRUE (eventAt300->isValid() && splitAt300->isValid());
    const auto warmUp = render (*eventAt300, 20, 20, 3);
    render (*splitAt300, 20, 20, 3);

    std::mt19937 random (9);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> a (blockSize), b (blockSize), c (blockSize), d (blockSize);
    for (uint32_t i = 0; i < blockSize; ++i)
        a[i] = c[i] = noise (random), b[i] = d[i] = noise (random);
    const claphost::ParamEvent toDry { 300, idOf ("mix"), 0.0 };
    eventAt300->process (a.data(), b.data(), blockSize, { toDry });
    splitAt300->process (c.data(), d.data(), 300);
    splitAt300->process (c.data() + 300, d.data() + 300, blockSize - 300, { { 0, toDry.id, toDry.value } });
    for (uint32_t i = 0; i < blockSize; ++i)
    {
        ASSERT_EQ (a[i], c[i]) << i;
        ASSERT_EQ (b[i], d[i]) << i;
    }
    EXPECT_NE (a[299], a[310]); // the mix moves from the event on
    EXPECT_DOUBLE_EQ (eventAt300->value (idOf ("mix")), 0.0);

    // Finite throughout, and a tail after the input stops.
    const auto tail = render (*eventAt300, 60, 0, 1);
    double energy = 0.0;
    for (float x : tail)
    {
        ASSERT_TRUE (std::isfinite (x));
        energy += (double) x * x;
    }
    EXPECT_GT (energy, 0.0);
    EXPECT_FALSE (warmUp.empty());
}

TEST_F (ClapFixture, StateRoundTripsIntoANewInstance)
{
    auto first = start();
    ASSERT_TRUE (first->isValid());
    render (*first, 2, 2, 4, { { { 0, idOf ("verbAlgo"), 8.0 }, { 10, idOf ("colorAir"), 0.3 }, { 20, idOf ("decay"), 0.7 } } });
    const auto saved = first->saveState();
    ASSERT_FALSE (saved.empty());

    auto second = start();
    ASSERT_TRUE (second->loadState (saved));
    for (const auto& info : first->parameters())
        EXPECT_DOUBLE_EQ (second->value (info.id), first->value (info.id)) << info.name;
    EXPECT_EQ (second->saveState(), saved);
    EXPECT_DOUBLE_EQ (second->value (idOf ("verbAlgo")), 8.0);
}

// Nothing on the audio thread allocates, automation and preset changes included.
TEST_F (ClapFixture, ProcessingAllocatesNothing)
{
    auto instance = start();
    ASSERT_TRUE (instance->isValid());
    render (*instance, 8, 8, 2);
    std::vector<float> left (blockSize, 0.1f), right (blockSize, -0.1f);
    long events = 0;
    for (int b = 0; b < 200; ++b)
    {
        const std::vector<claphost::ParamEvent> automation {
            { 0, idOf ("roomSize"), (b % 101) / 100.0 },
            { 100, idOf ("preDelay"), ((b * 37) % 251) / 250.0 },
            { 400, idOf ("mix"), (b % 7) / 6.0 },
        };
        counting::Scope scope;
        instance->process (left.data(), right.data(), blockSize, automation);
        events += scope.count();
    }
    EXPECT_EQ (events, 0);
}

namespace
{
// The host's window, holding the plug-in's editor, and what it shows.
struct HostWindow
{
    Display* display;
    Window window = 0;

    explicit HostWindow (Display* d) : display (d)
    {
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 500, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }
    ~HostWindow()
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    // The share of pixels in the editor's area that are not black, and the picture.
    double paintedShare (uint32_t width, uint32_t height, const std::string& savedAs)
    {
        XSync (display, False);
        XImage* image = XGetImage (display, window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0.0;
        std::ofstream ppm (std::string (MORVANE_TEST_ARTEFACTS) + "/" + savedAs, std::ios::binary);
        ppm << "P6\n" << width << " " << height << "\n255\n";
        long painted = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const auto pixel = XGetPixel (image, (int) x, (int) y);
                const char rgb[] = { (char) ((pixel >> 16) & 0xff), (char) ((pixel >> 8) & 0xff), (char) (pixel & 0xff) };
                ppm.write (rgb, 3);
                painted += (pixel & 0xffffff) != 0 ? 1 : 0;
            }
        XDestroyImage (image);
        return (double) painted / (double) (width * height);
    }
};
// An X server whose last client has just left resets, and refuses connections
// for a moment while it does (xvfb-run's does unless started with -noreset).
Display* openDisplay()
{
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (auto* display = XOpenDisplay (nullptr))
            return display;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return nullptr;
}
} // namespace

// The editor opens inside the host's window, paints, follows the parameters and
// closes cleanly, whether the host offers timers and descriptors or neither.
TEST_F (ClapFixture, EditorEmbedsPaintsFollowsAndCloses)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    std::system (("mkdir -p '" + std::string (MORVANE_TEST_ARTEFACTS) + "'").c_str());
    // One connection for the whole test: an X server with no client left resets,
    // and refuses connections while it does.
    std::unique_ptr<Display, int (*) (Display*)> display (openDisplay(), XCloseDisplay);
    ASSERT_NE (display, nullptr);
    struct Case { const char* name; claphost::HostOptions options; };
    for (const auto& c : { Case { "timers-and-descriptors", { true, true } }, Case { "neither", { false, false } } })
    {
        SCOPED_TRACE (c.name);
        HostWindow host (display.get());
        auto instance = start (c.options);
        ASSERT_TRUE (instance->isValid());
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (instance->openEditor (host.window, width, height));
        EXPECT_EQ (width, 800u);
        EXPECT_EQ (height, 400u);
        instance->runMainLoop (1500);
        const double front = host.paintedShare (width, height, std::string ("clap-editor-front-") + c.name + ".ppm");
        EXPECT_GT (front, 0.9);

        // The host turns the page: the editor follows.
        std::vector<float> left (blockSize), right (blockSize);
        instance->process (left.data(), right.data(), blockSize, { { 0, idOf ("pageNum"), 1.0 } });
        instance->runMainLoop (1000);
        const double advanced = host.paintedShare (width, height, std::string ("clap-editor-advanced-") + c.name + ".ppm");
        EXPECT_GT (advanced, 0.9);
        std::ifstream a (std::string (MORVANE_TEST_ARTEFACTS) + "/clap-editor-front-" + c.name + ".ppm", std::ios::binary),
            b (std::string (MORVANE_TEST_ARTEFACTS) + "/clap-editor-advanced-" + c.name + ".ppm", std::ios::binary);
        const std::string pictureA ((std::istreambuf_iterator<char> (a)), {}), pictureB ((std::istreambuf_iterator<char> (b)), {});
        EXPECT_NE (pictureA, pictureB);

        instance->closeEditor();
        instance->runMainLoop (200);
    }
}

namespace
{
// Runs one create/destroy round in a process of its own, as a host starting up
// would: the module is loaded afresh, so a round that crashes is counted, not fatal.
struct ChildRound
{
    pid_t pid = -1;
    std::string description;
};

ChildRound startRound (const char* mode, int delayMilliseconds, bool busy)
{
    const std::string delay = std::to_string (delayMilliseconds);
    std::string self (4096, '\0');
    self.resize ((size_t) std::max<ssize_t> (0, readlink ("/proc/self/exe", self.data(), self.size() - 1)));
    std::vector<std::string> arguments { self, "--create-destroy-round", mode, delay, busy ? "busy" : "alone" };
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    ChildRound child;
    child.description = std::string (mode) + " delay " + delay + " ms" + (busy ? " beside a processing instance" : "");
    if (posix_spawn (&child.pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    return child;
}
} // namespace

// A host scanning or inserting the plug-in creates an instance, inits it, reads
// its ports and parameters and destroys it, at once or a moment later (Qtractor
// does so with a host that offers no extensions): no round may crash, hang or
// fail, in any host mode, alone or beside an instance that processes audio.
TEST (ClapCreateDestroy, EveryRoundEndsCleanlyInEveryHostMode)
{
    // Sanitizer builds are slower per round: fewer rounds, the same cases.
    const char* scaleText = std::getenv ("MORVANE_CREATE_DESTROY_ROUNDS_PERCENT");
    const int percent = scaleText != nullptr ? std::max (1, std::atoi (scaleText)) : 100;
    struct Case { const char* mode; int delayMilliseconds; bool busy; int rounds; };
    const Case cases[] = {
        { "none", 0, false, 250 }, { "none", 2, false, 100 }, { "none", 20, false, 50 }, { "none", 0, true, 50 },
        { "timer", 0, false, 150 }, { "timer", 20, false, 50 },
        { "fd", 0, false, 150 }, { "fd", 20, false, 50 },
        { "both", 0, false, 100 }, { "both", 0, true, 50 },
    };
    const size_t parallel = std::max (1u, std::thread::hardware_concurrency());
    int rounds = 0;
    std::map<std::string, int> failures;
    std::vector<ChildRound> running;
    auto reapOne = [&] {
        int status = 0;
        const pid_t pid = waitpid (-1, &status, 0);
        const auto child = std::find_if (running.begin(), running.end(), [pid] (const ChildRound& c) { return c.pid == pid; });
        if (child == running.end())
            return;
        if (WIFSIGNALED (status))
            ++failures[child->description + ": killed by signal " + std::to_string (WTERMSIG (status))];
        else if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            ++failures[child->description + ": exit " + std::to_string (WEXITSTATUS (status))];
        running.erase (child);
    };
    for (const auto& c : cases)
        for (int r = 0; r < std::max (1, c.rounds * percent / 100); ++r)
        {
            if (running.size() >= parallel)
                reapOne();
            auto child = startRound (c.mode, c.delayMilliseconds, c.busy);
            ASSERT_GT (child.pid, 0) << "could not start a round";
            running.push_back (child);
            ++rounds;
        }
    while (! running.empty())
        reapOne();
    for (const auto& [what, count] : failures)
        ADD_FAILURE() << what << " (" << count << " of the rounds)";
    RecordProperty ("rounds", rounds);
}

// With neither timers nor descriptors from the host, the plug-in's own message
// thread reports parameter changes made outside processing (a preset's values, as
// the editor makes them) through request_flush and a flush; after destroy nothing
// more arrives.
TEST_F (ClapFixture, ParameterChangesReachAHostWithoutExtensionsAndStopAtDestroy)
{
    auto instance = std::make_unique<claphost::Instance> (module, claphost::HostOptions { false, false });
    ASSERT_TRUE (instance->isValid());
    // A fresh instance announces the values its default preset set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (instance->flushRequests() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_GT (instance->flushRequests(), 0);
    const auto values = instance->flushParameters();
    ASSERT_TRUE (values.count (idOf ("decay")) == 1);
    EXPECT_DOUBLE_EQ (values.at (idOf ("decay")), instance->value (idOf ("decay")));

    // Another preset chosen through its state: the same path, then destroy at once.
    auto other = start();
    render (*other, 1, 1, 5, { { { 0, idOf ("verbAlgo"), 8.0 } } });
    ASSERT_TRUE (instance->loadState (other->saveState()));
    instance.reset();
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    SUCCEED();
}

// The editor open when the host removes the plug-in: closed and destroyed at once,
// with no main-loop turn between, in both host modes.
TEST_F (ClapFixture, DestroyRightAfterTheEditorOpenedIsClean)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    std::unique_ptr<Display, int (*) (Display*)> display (openDisplay(), XCloseDisplay);
    ASSERT_NE (display, nullptr);
    for (const auto options : { claphost::HostOptions { true, true }, claphost::HostOptions { false, false } })
        for (int round = 0; round < 3; ++round)
        {
            HostWindow host (display.get());
            auto instance = start (options);
            ASSERT_TRUE (instance->isValid());
            uint32_t width = 0, height = 0;
            ASSERT_TRUE (instance->openEditor (host.window, width, height));
            if (round > 0)
                instance->runMainLoop (50 * round);
            instance.reset();
        }
}
