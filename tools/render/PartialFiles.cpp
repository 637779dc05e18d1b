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
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT })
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
