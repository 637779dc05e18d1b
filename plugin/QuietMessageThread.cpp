#include "QuietMessageThread.h"

#if JUCE_LINUX
 #include <sys/prctl.h>
#endif

QuietMessageThread::QuietMessageThread()
{
#if JUCE_LINUX
    startTimer (1000);
    juce::MessageManager::callAsync (relaxIfPluginMessageThread);
#endif
}

QuietMessageThread::~QuietMessageThread()
{
    stopTimer();
}

void QuietMessageThread::relaxIfPluginMessageThread()
{
#if JUCE_LINUX
    // The name JUCE gives the message thread it starts for plug-ins; anywhere else
    // (a host's own event loop) nothing changes.
    auto* thread = juce::Thread::getCurrentThread();
    if (thread != nullptr && thread->getThreadName() == "JUCE Plugin Message Thread")
        prctl (PR_SET_TIMERSLACK, (unsigned long) timerSlackMilliseconds * 1000000UL, 0UL, 0UL, 0UL);
#endif
}
