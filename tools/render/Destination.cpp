/*
 * Decides where output goes and refuses names that cannot be written, before any target is opened
 * or changed. resolveDestination follows a symbolic link first, then looks at what stands at the
 * real path and sorts it into a stream or a file to be replaced. For a path, usageMistake starts
 * true and turns false once only system failures can follow. The identity helpers let a caller
 * compare names and descriptors by device and inode.
 */
#include "Destination.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
FileId identityOf (const struct stat& info) { return { true, info.st_dev, info.st_ino }; }
} // namespace

bool isFolder (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

FileId fileIdentity (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? identityOf (info) : FileId {};
}

FileId descriptorIdentity (int descriptor)
{
    struct stat info {};
    // A pipe or terminal yields an unknown identity, which isSameAs never matches, not even
    // against another unknown one.
    return ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) ? identityOf (info) : FileId {};
}

juce::String resolveDestination (const juce::String& typed, bool allowStandardOutput, Destination& destination,
                                 bool& usageMistake)
{
    destination = {};
    usageMistake = true;
    if (typed == "-")
    {
        if (! allowStandardOutput)
            return "'-' (standard output) takes the audio only";
        destination.kind = Destination::Kind::stream;
        destination.standardOutput = true;
        // Standard output onto a file: the input must not be it, and a file that can
        // seek back (not opened to append) gets a finished header, as sox writes it.
        destination.identity = descriptorIdentity (STDOUT_FILENO);
        const int flags = ::fcntl (STDOUT_FILENO, F_GETFL);
        // A known identity already means a regular file here. Under O_APPEND each write lands at
        // the end whatever the offset, so seeking back could not rewrite a header.
        destination.seekable = destination.identity.known && flags >= 0 && (flags & O_APPEND) == 0
                               && ::lseek (STDOUT_FILENO, 0, SEEK_CUR) >= 0;
        if (::isatty (STDOUT_FILENO))
            return "standard output is a terminal: redirect it to a file or a pipe ('> out.wav', '| aplay')";
        return {};
    }

    auto file = juce::File::getCurrentWorkingDirectory().getChildFile (typed);
    const auto path = file.getFullPathName();
    struct stat info {};
    if (::lstat (path.toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode))
    {
        // Write through the link to its file, never replace the link itself.
        char resolved[PATH_MAX];
        // realpath fails when the target is missing, so a dangling link stops here.
        if (::realpath (path.toRawUTF8(), resolved) == nullptr)
            return path + " is a symbolic link to nothing that exists: give the file itself";
        file = juce::File (juce::String::fromUTF8 (resolved));
    }
    destination.file = file;

    const bool exists = ::stat (file.getFullPathName().toRawUTF8(), &info) == 0;
    // The slash is looked for in the typed text because juce::File drops it from the path.
    if (typed.endsWithChar ('/') || isFolder (file))
        return typed + " is a folder: give a file name";
    if (exists && ! S_ISREG (info.st_mode) && ! S_ISFIFO (info.st_mode) && ! S_ISCHR (info.st_mode))
        return file.getFullPathName() + " is a " + (S_ISSOCK (info.st_mode) ? "socket" : S_ISBLK (info.st_mode) ? "block device" : "special file")
               + ", not a regular file, a pipe or a character device: nothing is written there";
    // Asked again so that errno belongs to this call and not to the folder check in between.
    // ENOENT alone is no failure: it means a new file, provided its folder is there, and keepMode
    // and keepOwner stay empty.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
    {
        usageMistake = false;
        if (errno != ENOENT)
            return "cannot write " + file.getFullPathName() + ": " + juce::String (std::strerror (errno));
        if (! file.getParentDirectory().isDirectory())
            return "cannot write " + file.getFullPathName() + ": its folder does not exist";
        return {};
    }

    destination.identity = identityOf (info);
    if (S_ISFIFO (info.st_mode) || S_ISCHR (info.st_mode))
    {
        destination.kind = Destination::Kind::stream;
        return {};
    }
    if (! S_ISREG (info.st_mode))
        return file.getFullPathName() + " is not a regular file, a pipe or a character device: nothing is written there";
    usageMistake = false;
    if (::access (file.getFullPathName().toRawUTF8(), W_OK) != 0)
        return "cannot write " + file.getFullPathName() + ": " + juce::String (std::strerror (errno));
    // Drops the file type bits and keeps the permissions with the set-ID and sticky bits: 0100644
    // becomes 0644.
    destination.keepMode = info.st_mode & 07777;
    destination.keepOwner = std::pair { info.st_uid, info.st_gid };
    // The count includes this name, so 1 means there is no other.
    destination.otherLinks = info.st_nlink > 1;
    return {};
}
