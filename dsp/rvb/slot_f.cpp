/*
 * Allocates, clears and frees a table of equally long float channels, each on a 32-byte boundary.
 * Every channel keeps the address of its raw block just below its first sample, so freeing needs
 * only the channel pointer. alloc drops the old channels first and sets the length and the left
 * and right shortcuts last; its failure path and the destructor share release.
 */
#include "slot_f.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
constexpr std::uintptr_t alignment = 32;

// One channel: frames floats starting at the first 32-byte boundary above the
// block start + 8; the block address sits in the 8 bytes below that start.
float* allocateAlignedChannel (long frames)
{
    auto* block = static_cast<char*> (::operator new ((size_t) frames * sizeof (float) + 40));
    // The start lies 9 to 40 bytes past the block, which the 40 extra bytes cover: a block at 1040
    // gives 1080, rounded down to 1056.
    const auto start = ((reinterpret_cast<std::uintptr_t> (block) + 8 + alignment) & ~(alignment - 1));
    auto* channel = reinterpret_cast<float*> (start);
    std::memcpy (reinterpret_cast<char*> (channel) - sizeof (void*), &block, sizeof (void*));
    return channel;
}

void freeAlignedChannel (float* channel) noexcept
{
    void* block;
    std::memcpy (&block, reinterpret_cast<char*> (channel) - sizeof (void*), sizeof (void*));
    ::operator delete (block);
}
} // namespace

rvb::slot_f::~slot_f()
{
    release();
}

void rvb::slot_f::release() noexcept
{
    if (data != nullptr)
    {
        for (long c = 0; c < channels; ++c)
            if (data[c] != nullptr)
                freeAlignedChannel (data[c]);
        delete[] data;
    }
    left = right = nullptr;
    data = nullptr;
    frames = channels = 0;
}

void rvb::slot_f::alloc (long newFrames, long newChannels)
{
    release();
    try
    {
        // Null entries and the channel count set before the loop let release free just the
        // channels already made when a later one fails.
        data = new float*[(size_t) newChannels]();
        channels = newChannels;
        for (long c = 0; c < newChannels; ++c)
            data[c] = allocateAlignedChannel (newFrames);
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "slot::alloc(%ld, %ld) bad_alloc\n", newFrames, newChannels);
        release();
        throw;
    }
    frames = newFrames;
    left = data[0];
    right = newChannels > 1 ? data[1] : data[0];
}

void rvb::slot_f::mute() noexcept
{
    if (frames == 0 || channels == 0 || data == nullptr)
        return;
    for (long c = 0; c < channels; ++c)
        std::fill (data[c], data[c] + frames, 0.0f);
}
