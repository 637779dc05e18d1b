#pragma once

#include "allocation.h"

#include <algorithm>

namespace rvb
{
// Storage shared by the forward-running lines (delay_f, allpass_f): a buffer, its
// length and the position that is read and then overwritten next.
class ringbuffer_f
{
public:
    long getsize() const noexcept { return size; }
    long getindex() const noexcept { return index; }

    void mute() noexcept
    {
        if (buffer != nullptr && size > 0)
        {
            std::fill (buffer.get(), buffer.get() + size, 0.0f);
            index = 0;
        }
    }

    // Drops the buffer, so that a delay passes its input straight through.
    void release() noexcept
    {
        buffer.reset();
        size = 0;
        index = 0;
    }

    // The sample about to leave the line.
    float current() const noexcept { return buffer[index]; }

    // The value stored `length` positions before the current position: for a line
    // that has just advanced, the sample written length - 1 steps before the last one.
    float readBehind (long length) const noexcept
    {
        long position = index - length;
        if (position < 0)
            position += size;
        return buffer[position];
    }

    const float* data() const noexcept { return buffer.get(); }

protected:
    void advance() noexcept
    {
        if (++index >= size)
            index = 0;
    }

    // Resizes to n samples keeping the content: the old line is played out with
    // `nextOld()` (oldest first); when growing, the values land at the end of the
    // new buffer, when shrinking the oldest surplus is dropped.
    template <typename NextOld>
    void resizeKeepingContent (long n, const char* what, NextOld&& nextOld)
    {
        if (n <= 0)
            return;
        auto fresh = allocateSamples (n, what, n);
        const long old = (buffer != nullptr) ? size : 0;
        for (long j = 0; j < old; ++j)
        {
            const float value = nextOld();
            const long position = n - old + j;
            if (position >= 0)
                fresh[position] = value;
        }
        buffer = std::move (fresh);
        size = n;
        index = 0;
    }

    std::unique_ptr<float[]> buffer;
    long size = 0;
    long index = 0;
};
} // namespace rvb
