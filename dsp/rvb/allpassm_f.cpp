/*
 * Sizes and clears the modulated all-pass line, whose ring is a power of two long so that indices
 * wrap by a mask. setsize comes first and fixes the excursion; reserve can then add room, and
 * setnominal moves the length within it without allocating.
 */
#include "allpassm_f.h"

#include "allocation.h"

#include <algorithm>

long rvb::allpassm_f::ringLengthFor (long samples) noexcept
{
    long ring = 1;
    while (ring < samples)
        ring <<= 1;
    return ring;
}

void rvb::allpassm_f::setsize (long n, long modulation)
{
    if (n <= 0)
        return;
    const long m = std::clamp (modulation, 0L, n);
    // Modulated lines restart empty: carrying content over a moving read head
    // would click anyway.
    const long ring = ringLengthFor (n + m);
    buffer = allocateSamples (ring, "allpassm::setsize", n + m);
    size = n + m;
    capacity = n + m;
    mask = ring - 1;
    writeIndex = 0;
    lastOut = 0.0f;
    excursion = m;
    excursionF = (float) m;
}

void rvb::allpassm_f::reserve (long maxLength)
{
    // The extra sample lets setnominal reach maxLength: with maxLength 100 and excursion 8,
    // capacity becomes 109, the ring 128 and the largest size 108.
    const long needed = maxLength + excursion + 1;
    if (needed <= capacity)
        return;
    const long ring = ringLengthFor (needed);
    auto fresh = allocateSamples (ring, "allpassm::setsize", needed);
    // Only the room's history: older ages read as silence, as in a line exactly that long.
    for (long age = 1; age <= capacity; ++age)
        fresh[ring - age] = readBehind (age);
    buffer = std::move (fresh);
    capacity = needed;
    mask = ring - 1;
    // Each age was stored at ring - age, which is where readBehind finds it from index 0.
    writeIndex = 0;
}

void rvb::allpassm_f::setnominal (long n) noexcept
{
    size = std::clamp (n + excursion, excursion + 1, capacity - 1);
}

void rvb::allpassm_f::mute() noexcept
{
    if (buffer == nullptr || size == 0)
        return;
    std::fill (buffer.get(), buffer.get() + mask + 1, 0.0f);
    muteState();
}

void rvb::allpassm_f::muteState() noexcept
{
    if (buffer == nullptr || size == 0)
        return;
    writeIndex = 0;
    lastOut = 0.0f;
    feedbackNow = feedback;
}
