#include "PartialFiles.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace
{
char paths[partial_files::numSlots][PATH_MAX] {};
volatile std::sig_atomic_t armed[partial_files::numSlots] {};

void removeAll()
{
    for (int slot = 0; slot < partial_files::numSlots; ++slot)
        if (armed[slot] != 0)
            unlink (paths[slot]);
}

extern "C" void removePartialsAndStop (int signalNumber)
{
    removeAll();
    // Then end as the signal would have, so the caller sees how we stopped.
    std::signal (signalNumber, SIG_DFL);
    raise (signalNumber);
}
} // namespace

void partial_files::removeOnSignal()
{
    struct sigaction action {};
    action.sa_handler = removePartialsAndStop;
    sigemptyset (&action.sa_mask);
    // Every signal whose default ends the process, but KILL and STOP, which no one
    // can catch (the copy of standard input has no name where the system allows,
    // so even KILL leaves nothing of it). XFSZ is ignored by the caller instead: a
    // write past a file-size limit then fails with its reason.
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT, SIGXCPU,
                              SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGPOLL, SIGSTKFLT,
                              SIGPWR })
        sigaction (signalNumber, &action, nullptr);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        sigaction (signalNumber, &action, nullptr);
    // An exception nobody catches (a failed allocation) ends the run through here.
    std::set_terminate ([] {
        removeAll();
        std::signal (SIGABRT, SIG_DFL);
        std::abort();
    });
}

void partial_files::watch (Slot slot, const juce::File& file)
{
    armed[slot] = 0;
    const auto path = file.getFullPathName().toStdString();
    if (path.size() >= sizeof (paths[slot]))
        return;
    std::memcpy (paths[slot], path.c_str(), path.size() + 1);
    armed[slot] = 1;
}

void partial_files::forget (Slot slot)
{
    armed[slot] = 0;
}
