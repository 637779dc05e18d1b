#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

// The CLAP host tests run without JUCE of their own, as a CLAP host would.
int main (int argc, char** argv)
{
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
