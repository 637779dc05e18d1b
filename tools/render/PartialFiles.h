#pragma once

#include <juce_core/juce_core.h>

// The temporary files a render writes beside its targets before renaming them into
// place. Each is removed if the run stops on SIGINT, SIGTERM or SIGHUP: the handler
// only unlinks paths stored beforehand, which is safe inside a signal handler.
namespace partial_files
{
enum Slot { audio, state, numSlots };

// Installs the handlers; call once before any file is watched.
void removeOnSignal();
void watch (Slot, const juce::File&);
void forget (Slot);
}
