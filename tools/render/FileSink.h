#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <sys/types.h>
#include <vector>

// A file the audio writers write into, kept by us rather than by the writer: it
// outlives the writer that finalises its headers into it, and every failure keeps
// its reason (a short write is retried, and the retry's error is what the user
// reads: "No space left on device", "File too large").
class FileSink
{
public:
    // Creates (or empties) a file, with at most these permissions.
    explicit FileSink (const juce::File&, mode_t permissions = 0666);
    // Writes to a descriptor already open (standard output), or to an existing
    // pipe or device opened here: nothing is created or emptied.
    static std::unique_ptr<FileSink> forDescriptor (int descriptor);
    static std::unique_ptr<FileSink> forExisting (const juce::File&);
    ~FileSink();

    bool isOpen() const noexcept { return fd >= 0; }
    // Empty while all is well, else why the last thing failed.
    const juce::String& error() const noexcept { return problem; }

    // A stream for a writer to own; it writes here.
    std::unique_ptr<juce::OutputStream> stream();

    // Writes what is buffered and makes it durable; false (with error()) if not.
    bool close();

    // Writes everything the descriptor yields until its end. Returns why reading
    // failed, or empty; a write that failed is in error().
    juce::String copyFrom (int source);

private:
    FileSink() : buffer (1 << 16) {}
    class Stream;

    bool write (const void* data, size_t bytes);
    bool drain();
    bool setPosition (juce::int64);
    bool fail();

    int fd = -1;
    juce::int64 position = 0; // where the next byte goes, buffer included
    std::vector<char> buffer;
    size_t used = 0;
    juce::String problem;
};
