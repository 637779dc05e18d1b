#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// The saved state: the framework's binary XML container (magic number, length,
// single-line UTF-8 text, zero byte) holding a PARAMS document with a PARAM child
// per parameter. Read defensively: a host may hand over anything.
namespace mv::state
{
// The document in a state block; none for anything that is not one (also for
// text that is not valid UTF-8: JUCE's UTF-8 reader runs past the end of a string
// cut inside a multi-byte sequence).
std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

// The document as a state block.
void write (const juce::XmlElement&, juce::MemoryBlock&);

// Reads the decimal number at the start of a saved value the way the framework
// does ("12.5", "-3", "1e3"; anything else is 0), but without its integer
// overflow on absurd exponents. Non-finite results also read as 0.
double readSavedNumber (const juce::String& text);

// Rewrites every saved value as a plain number, so that the framework never reads
// a NaN, an infinity or a malformed number into a parameter; and gives every
// parameter the document lacks a child holding its current value (the framework
// would reset it to its default).
void prepareForRestore (juce::XmlElement& document, const std::function<float (const char* id)>& currentValue);
} // namespace mv::state
