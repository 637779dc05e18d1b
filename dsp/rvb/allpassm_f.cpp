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
    readIndex = 2 * m;
    writeIndex = 0;
    lastOut = 0.0f;
    excursion = m;
    excursionF = (float) m;
}

void rvb::allpassm_f::mute() noexcept
{
    if (buffer == nullptr || size == 0)
        return;
    std::fill (buffer.get(), buffer.get() + size, 0.0f);
    writeIndex = 0;
    lastOut = 0.0f;
    readIndex = 2 * excursion;
    feedbackNow = feedback;
}
