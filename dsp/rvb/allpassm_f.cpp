#include "allpassm_f.h"

#include "allocation.h"

#include <algorithm>

void rvb::allpassm_f::setsize (long n, long modulation)
{
    if (n <= 0)
        return;
    const long m = std::clamp (modulation, 0L, n);
    // Modulated lines restart empty: carrying content over a moving read head
    // would click anyway.
    buffer = allocateSamples (n + m, "allpassm::setsize", n + m);
    size = n + m;
    capacity = n + m;
    writeIndex = 0;
    lastOut = 0.0f;
    nominalFraction = 0.0f;
    excursion = m;
    excursionF = (float) m;
}

void rvb::allpassm_f::reserve (long maxLength)
{
    const long needed = maxLength + excursion + 1;
    if (needed <= capacity)
        return;
    auto fresh = allocateSamples (needed, "allpassm::setsize", needed);
    for (long age = 1; age <= capacity; ++age)
        fresh[needed - age] = readBehind (age);
    buffer = std::move (fresh);
    capacity = needed;
    writeIndex = 0;
}

void rvb::allpassm_f::setnominal (long n, float fraction) noexcept
{
    size = std::clamp (n + excursion, excursion + 1, capacity - 1);
    nominalFraction = fraction;
}

void rvb::allpassm_f::mute() noexcept
{
    if (buffer == nullptr || size == 0)
        return;
    std::fill (buffer.get(), buffer.get() + capacity, 0.0f);
    writeIndex = 0;
    lastOut = 0.0f;
    feedbackNow = feedback;
}
