#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace rvb
{
// std::floor as an int, for |x| < 2^31, in integer operations only, so that a
// loop of it runs four samples at a time: truncation went up only for a negative x
// between whole numbers, where (float) truncated - x is positive.
inline int floorToInt (float x) noexcept
{
    const int truncated = (int) x;
    const float up = (float) truncated - x;
    std::int32_t upBits;
    std::memcpy (&upBits, &up, sizeof upBits);
    return truncated - (upBits > 0 ? 1 : 0);
}

} // namespace rvb
