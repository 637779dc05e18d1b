/*
 * Gathers written bytes in a 64 KB buffer and passes them to a descriptor, keeping the reason of
 * the first failure. A writer works through a Stream, which forwards to the sink; once a problem
 * is recorded, further writes are refused. Data may wait in the buffer until a flush, a seek or
 * close, so only a successful close tells that everything went out.
 */
#include "FileSink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Borrows the sink without owning it: a writer may delete its stream while the file stays open,
// but the sink must outlive the stream.
class FileSink::Stream : public juce::OutputStream
{
public:
    explicit Stream (FileSink& owner) : sink (owner) {}
    void flush() override { sink.drain(); }
    bool setPosition (juce::int64 newPosition) override { return sink.setPosition (newPosition); }
    juce::int64 getPosition() override { return sink.position; }
    bool write (const void* data, size_t bytes) override { return sink.write (data, bytes); }

private:
    FileSink& sink;
};

FileSink::FileSink (const juce::File& file, mode_t permissions) : buffer (1 << 16)
{
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, permissions);
    if (fd < 0)
        fail();
}

std::unique_ptr<FileSink> FileSink::forDescriptor (int descriptor)
{
    std::unique_ptr<FileSink> sink (new FileSink());
    // The sink takes the descriptor over and closes it, so a caller that still needs its own
    // passes a duplicate.
    sink->fd = descriptor;
    // A file on standard output may not start at its beginning; a pipe has no position.
    sink->position = std::max<off_t> (0, ::lseek (descriptor, 0, SEEK_CUR));
    return sink;
}

std::unique_ptr<FileSink> FileSink::forExisting (const juce::File& file)
{
    std::unique_ptr<FileSink> sink (new FileSink());
    sink->fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    if (sink->fd < 0)
        sink->fail();
    return sink;
}

FileSink::~FileSink()
{
    if (fd >= 0)
        ::close (fd);
}

std::unique_ptr<juce::OutputStream> FileSink::stream()
{
    return std::make_unique<Stream> (*this);
}

bool FileSink::fail()
{
    // Later failures do not overwrite the first reason.
    if (problem.isEmpty())
        problem = std::strerror (errno);
    return false;
}

bool FileSink::write (const void* data, size_t bytes)
{
    if (fd < 0 || problem.isNotEmpty())
        return false;
    const auto* from = static_cast<const char*> (data);
    while (bytes > 0)
    {
        if (used == buffer.size() && ! drain())
            return false;
        const size_t n = std::min (bytes, buffer.size() - used);
        std::memcpy (buffer.data() + used, from, n);
        used += n;
        from += n;
        bytes -= n;
        position += (juce::int64) n;
    }
    return true;
}

bool FileSink::drain()
{
    size_t done = 0;
    while (done < used)
    {
        // The system may take fewer bytes than offered: if 40000 of 65536 go out, the next pass
        // offers the remaining 25536.
        const auto written = ::write (fd, buffer.data() + done, used - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A result of zero sets no errno, so one is supplied for fail() to report.
            if (written == 0)
                errno = EIO;
            return fail();
        }
        done += (size_t) written;
    }
    used = 0;
    return true;
}

bool FileSink::setPosition (juce::int64 newPosition)
{
    // Buffered bytes belong at the old offset, so they must leave before the seek.
    if (fd < 0 || ! drain() || ::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
        return fd >= 0 && fail();
    position = newPosition;
    return true;
}

juce::String FileSink::copyFrom (int source)
{
    std::vector<char> chunk (1 << 16);
    for (;;)
    {
        const auto got = ::read (source, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::strerror (errno);
        if (got == 0 || ! write (chunk.data(), (size_t) got))
            return {};
    }
}

bool FileSink::close()
{
    if (fd < 0)
        return false;
    // Pipes and devices cannot be synced (EINVAL): what was written is theirs.
    const bool written = problem.isEmpty() && drain() && (::fsync (fd) == 0 || errno == EINVAL || fail());
    // Closes even after a failed write or sync; the -1 below then keeps the destructor from
    // closing the same number again.
    const bool closed = ::close (fd) == 0 || fail();
    fd = -1;
    return written && closed;
}
