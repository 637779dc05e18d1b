#include "ClapHost.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

// The CLAP host tests run without JUCE of their own, as a CLAP host would.
// `--create-destroy-round MODE DELAY_MS BUSY` runs one scan-like round in this
// process instead (the create/destroy test starts one process per round).
int main (int argc, char** argv)
{
    if (argc == 5 && std::string (argv[1]) == "--create-destroy-round")
    {
        const std::string mode = argv[2];
        claphost::CreateDestroyRound round;
        round.options.timerSupport = mode == "timer" || mode == "both";
        round.options.posixFdSupport = mode == "fd" || mode == "both";
        round.delayMilliseconds = std::atoi (argv[3]);
        round.anotherInstanceProcesses = std::string (argv[4]) == "busy";
        return claphost::runCreateDestroyRound (MORVANE_CLAP_BUNDLE, round);
    }
    ::testing::InitGoogleTest (&argc, argv);
    // The plug-in's editor talks to X from its own message thread.
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    // Editors remember their zoom in the user's configuration folder: the tests
    // use a folder of their own.
    char configHome[] = "/tmp/morvane-clap-config-XXXXXX";
    if (mkdtemp (configHome) != nullptr)
        setenv ("XDG_CONFIG_HOME", configHome, 1);
    const int result = RUN_ALL_TESTS();
    std::system (("rm -rf '" + std::string (configHome) + "'").c_str());
    return result;
}
