#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <sys/types.h>

// Which file a name leads to (device and inode), so that two names of one file,
// links and hard links included, are seen to be one.
struct FileId
{
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;

    bool isSameAs (const FileId& other) const noexcept
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

// Where a render writes, decided before anything is written, so that it only ever
// writes what it was asked to: a regular file is written beside itself and renamed
// into place (keeping its mode); a symbolic link is followed to the file it names;
// a pipe, a character device or standard output ("-") is written directly.
struct Destination
{
    enum class Kind { file, stream };

    Kind kind = Kind::file;
    juce::File file;                 // the real file (links followed); empty for standard output
    bool standardOutput = false;
    std::optional<mode_t> keepMode;  // an existing file's permissions, kept by the replacement
    std::optional<std::pair<uid_t, gid_t>> keepOwner; // and its owner and group
    bool otherLinks = false;         // it has other hard links: rewritten in place, not replaced
    bool seekable = false;           // standard output that is a regular file: its header can be finished
    FileId identity;                 // of what exists there now

    juce::String describe() const { return standardOutput ? juce::String ("standard output") : file.getFullPathName(); }
};

// Resolves what the user typed (relative to the working folder; "-" is standard
// output where `allowStandardOutput`). Returns an error message, or empty;
// `usageMistake` tells a name that cannot be meant (a folder, a socket) from a
// failure of the system (a missing folder, no permission).
juce::String resolveDestination (const juce::String& typed, bool allowStandardOutput, Destination&, bool& usageMistake);

// True for an existing folder, asked of the file's mode itself (JUCE's test also
// takes a socket, whose mode shares the bit a folder's has).
bool isFolder (const juce::File&);

// The identity of an existing file, through links; of an open descriptor.
FileId fileIdentity (const juce::File&);
FileId descriptorIdentity (int descriptor);
