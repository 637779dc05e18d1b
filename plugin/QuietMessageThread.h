#pragma once

#include <juce_events/juce_events.h>

/*  On Linux, JUCE's plug-in message thread (the one an LV2 or VST3 instance runs
    when no editor is open and the host drives no event loop) polls its queue
    every millisecond. Under JACK on a small machine that 1 kHz wake-up is enough
    to make the realtime client miss its deadline. This gives that thread a
    generous timer slack, so the kernel may let its short sleeps run on and fold
    them into other wake-ups: a few dozen a second instead of a thousand, at the
    price of a little latency for messages that only matter with no editor open.

    One per module: hold it through juce::SharedResourcePointer. It re-applies
    itself once a second from the message thread, so a thread that JUCE stops
    (an editor opened) and starts again later is caught too. */
class QuietMessageThread : private juce::Timer
{
public:
    static constexpr int timerSlackMilliseconds = 100;

    QuietMessageThread();
    ~QuietMessageThread() override;

private:
    void timerCallback() override { relaxIfPluginMessageThread(); }
    static void relaxIfPluginMessageThread();
};
