#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace rvb
{
// std::floor without the library call it costs where SSE4.1 is not assumed (the
// x86-64 baseline): the same value for every finite x of magnitude below 2^62.
inline float floorOf (float x) noexcept
{
    const float truncated = (float) (long long) x;
    if (truncated == x)
        return x; // whole already (a negative zero stays one)
    return truncated > x ? truncated - 1.0f : truncated;
}

// floorOf as an int, for |x| < 2^31, in integer operations only, so that a loop
// of it runs four samples at a time: truncation went up only for a negative x
// between whole numbers, where (float) truncated - x is positive.
inline int floorToInt (float x) noexcept
{
    const int truncated = (int) x;
    const float up = (float) truncated - x;
    std::int32_t upBits;
    std::memcpy (&upBits, &up, sizeof upBits);
    return truncated - (upBits > 0 ? 1 : 0);
}

// Four-point, third-order Hermite interpolation between x0 (t = 0) and x1 (t = 1),
// with their outer neighbours; exactly x0 at t = 0.
inline float hermite (float newer, float x0, float x1, float older, float t) noexcept
{
    const float c1 = 0.5f * (x1 - newer);
    const float c2 = newer - 2.5f * x0 + 2.0f * x1 - 0.5f * older;
    const float c3 = 0.5f * (older - newer) + 1.5f * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

// A sampled history read at a fractional position: `read (k)` gives the sample at
// whole position k; the neighbours are kept within [first, last].
template <typename Read>
float hermiteAt (float position, long first, long last, Read&& read) noexcept
{
    const float whole = floorOf (position);
    const long i = (long) whole;
    return hermite (read (std::max (i - 1, first)), read (i), read (std::min (i + 1, last)),
                    read (std::min (i + 2, last)), position - whole);
}
} // namespace rvb
