#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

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
#if MORVANE_HOST_TEST_MAIN
    // A hosted plug-in's window talks to X from more than one thread; JUCE sets
    // this up only for its own applications.
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
#endif
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
