#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "rvb/denormals.h"

#include <cstdlib>

#if MORVANE_HOST_TEST_MAIN
 #include <X11/Xlib.h>

namespace
{
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace
#endif

// The parameter state object and the plug-in hosting need a message manager on
// the thread that runs the tests.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Editors remember their zoom in the user's configuration folder: the tests
    // use a folder of their own, fresh each run.
    char configHome[] = "/tmp/morvane-test-config-XXXXXX";
    if (mkdtemp (configHome) != nullptr)
        setenv ("XDG_CONFIG_HOME", configHome, 1);
#if MORVANE_HOST_TEST_MAIN
    // JUCE's LV2 hosting always searches ~/.lv2 first: a Morvane installed there
    // would stand in for the bundle under test. The tests get a home of their own.
    setenv ("HOME", configHome, 1);
#endif
#if MORVANE_HOST_TEST_MAIN
    // A hosted plug-in's window talks to X from more than one thread; JUCE sets
    // this up only for its own applications.
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
#endif
    int result = 0;
    {
        // As a host's audio thread: the reverb blocks rely on it.
        rvb::ScopedFlushToZero flushToZero;
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    juce::File (configHome).deleteRecursively();
    return result;
}
