#include "Destination.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
FileId identityOf (const struct stat& info) { return { true, info.st_dev, info.st_ino }; }
} // namespace

FileId fileIdentity (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? identityOf (info) : FileId {};
}

FileId descriptorIdentity (int descriptor)
{
    struct stat info {};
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
        return {};
    }

    auto file = juce::File::getCurrentWorkingDirectory().getChildFile (typed);
    const auto path = file.getFullPathName();
    struct stat info {};
    if (::lstat (path.toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode))
    {
        // Write through the link to its file, never replace the link itself.
        char resolved[PATH_MAX];
        if (::realpath (path.toRawUTF8(), resolved) == nullptr)
            return path + " is a symbolic link to nothing that exists: give the file itself";
        file = juce::File (juce::String::fromUTF8 (resolved));
    }
    destination.file = file;

    if (typed.endsWithChar ('/') || file.isDirectory())
        return typed + " is a folder: give a file name";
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
    destination.keepMode = info.st_mode & 07777;
    return {};
}
