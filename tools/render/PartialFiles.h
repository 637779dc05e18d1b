#pragma once

#include <juce_core/juce_core.h>

// The temporary files a render writes (beside its targets, before renaming them
// into place, and the copy of standard input). Each is removed however the run
// stops: on any signal that ends it (every one that can be caught, real-time
// signals and faults included), and on an uncaught exception. The handler only unlinks
// paths stored beforehand, which is safe inside a signal handler.
namespace partial_files
{
enum Slot { audio, state, input, numSlots };

// Installs the handlers; call once before any file is watched.
void removeOnSignal();
void watch (Slot, const juce::File&);
void forget (Slot);
}
