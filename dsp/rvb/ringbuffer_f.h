#pragma once

#include "allocation.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace rvb
{
// Zeroes n samples with plain stores (a tank's rings, cleared a piece per block
// while it waits; the C library's memset takes one string instruction per byte
// there, which is what a profiler counts).
inline void clearSamples (float* samples, long n) noexcept
{
    long i = 0;
#if defined(__SSE__)
    const __m128 zero = _mm_setzero_ps();
    for (; i + 16 <= n; i += 16)
    {
        _mm_storeu_ps (samples + i, zero);
        _mm_storeu_ps (samples + i + 4, zero);
        _mm_storeu_ps (samples + i + 8, zero);
        _mm_storeu_ps (samples + i + 12, zero);
    }
#endif
    for (; i < n; ++i)
        samples[i] = 0.0f;
}

// Storage shared by the forward-running lines (delay_f, allpass_f). The ring holds
// one sample more than the longest length it was given room for, so a line can
// be written before it is read (a length of 0 passes its input) and its length can
// move within the room without touching memory.
class ringbuffer_f
{
public:
    long getsize() const noexcept { return size; }
    long getindex() const noexcept { return index; }
    // The longest length the line takes without reallocating.
    long getroom() const noexcept { return room; }

    void mute() noexcept
    {
        if (buffer != nullptr && capacity > 0)
        {
            std::fill (buffer.get(), buffer.get() + capacity, 0.0f);
            index = 0;
        }
    }

    // The ring's samples, for clearing them a piece at a time.
    float* storage() noexcept { return buffer.get(); }
    long storageSize() const noexcept { return buffer != nullptr ? capacity : 0; }

    // Drops the buffer, so that a delay passes its input straight through.
    void release() noexcept
    {
        buffer.reset();
        size = 0;
        room = 0;
        capacity = 0;
        mask = 0;
        index = 0;
    }

    // Makes room for lengths up to maxLength, keeping the length and the history.
    void reserve (long maxLength, const char* what)
    {
        if (maxLength <= room)
            return;
        // Beyond the room, slack for a run of reads after the writes (combineTapRun).
        const long newCapacity = capacityFor (maxLength + runSlack);
        auto fresh = allocateSamples (newCapacity, what, maxLength);
        for (long age = 1; age <= room; ++age)
            fresh[newCapacity - age] = readBehind (age);
        buffer = std::move (fresh);
        room = maxLength;
        capacity = newCapacity;
        mask = newCapacity - 1;
        index = 0;
    }

    // Moves the length within the room (n <= getroom()); the history stays, so a
    // longer line reads genuine older input. Used by size changes.
    void setlength (long n) noexcept { size = std::clamp (n, 0L, getroom()); }

    // The sample about to leave the line.
    float current() const noexcept { return readBehind (size); }

    // The value stored `length` positions before the write position: for a line
    // that has just advanced, the sample written length - 1 steps before the last one.
    float readBehind (long length) const noexcept
    {
        return buffer[(index - length) & mask];
    }

    // For a run of m samples the line has just taken: where what readBehind (length)
    // gave right after each of them lies in the ring, while no later write of the
    // run has reached it (m <= getcapacity() - length + 1). Reads 0 ... beforeWrap - 1
    // start at `first`, the rest at the ring's start.
    struct TapRun
    {
        const float* first;
        long beforeWrap;
        const float* ring;

        const float* at (long k) const noexcept { return k < beforeWrap ? first + k : ring + (k - beforeWrap); }
    };
    TapRun tapRun (long length, long m) const noexcept
    {
        const long position = (index - (m - 1) - length) & mask;
        return { buffer.get() + position, capacity - position, buffer.get() };
    }

    // Runs of samples, for lines whose length is at least the run: then what the
    // line gives during the run was all stored before it, so it can be read first
    // and the run's input stored after.
    static constexpr long maxRun = 256;
    // What current() will give at each of the next m steps, read before they are
    // taken (m <= getsize()).
    void peekRun (long m, float* out) const noexcept
    {
        forEachStretch (index - size, m, [out] (const float* ring, long k, long stretch) noexcept {
            std::copy (ring, ring + stretch, out + k);
        });
    }
    // Stores m samples as m steps would.
    void pushRun (const float* x, long m) noexcept
    {
        forEachStretch (index, m, [x] (float* ring, long k, long stretch) noexcept {
            std::copy (x + k, x + k + stretch, ring);
        });
        index = (index + m) & mask;
    }

    long getcapacity() const noexcept { return capacity; }

    const float* data() const noexcept { return buffer.get(); }

protected:
    void advance() noexcept
    {
        index = (index + 1) & mask;
    }

    static constexpr long runSlack = maxRun;

    // Calls visit (ring + position, k, stretch) for the contiguous stretches of
    // the m ring positions from `start` on (wrapped), k counting from 0.
    template <typename Visit>
    void forEachStretch (long start, long m, Visit&& visit) const noexcept
    {
        long position = start & mask;
        for (long k = 0; k < m;)
        {
            const long stretch = std::min (m - k, capacity - position);
            visit (buffer.get() + position, k, stretch);
            k += stretch;
            position = 0;
        }
    }

    // The ring is a power of two long, so that wrapping is a mask; the line sees
    // only `room` of it.
    static long capacityFor (long maxLength) noexcept
    {
        long c = 1;
        while (c < maxLength + 1)
            c <<= 1;
        return c;
    }

    // Resizes to n samples keeping the content: the old line is played out with
    // `nextOld()` (oldest first); when growing, the values land at the far end of
    // the new line, when shrinking the oldest surplus is dropped.
    template <typename NextOld>
    void resizeKeepingContent (long n, const char* what, NextOld&& nextOld)
    {
        if (n <= 0)
            return;
        const long newCapacity = capacityFor (n);
        auto fresh = allocateSamples (newCapacity, what, n);
        const long old = (buffer != nullptr) ? size : 0;
        for (long j = 0; j < old; ++j)
        {
            // The value of age old - j; ages beyond the new length are dropped.
            const float value = nextOld();
            const long age = old - j;
            if (age <= n)
                fresh[newCapacity - age] = value;
        }
        buffer = std::move (fresh);
        size = n;
        room = n;
        capacity = newCapacity;
        mask = newCapacity - 1;
        index = 0;
    }

    std::unique_ptr<float[]> buffer;
    long size = 0;
    long room = 0;     // the longest length the line takes
    long capacity = 0; // a power of two above room
    long mask = 0;
    long index = 0;
};
} // namespace rvb
