#pragma once

#include <cstdint>
#include <cstring>

namespace rvb
{
// NaN, infinities and subnormals become 0; zero and normal numbers pass. Works on
// the bit pattern so that it holds whatever the FPU's denormal mode is.
//
// It runs on nearly every sample of every block, so the common case is one
// subtraction and one comparison: without the sign bit, the exponent field of a
// normal number lies between 1 and 254, and only zeros, subnormals, infinities
// and NaNs fall outside.
inline float sanitize (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    const std::uint32_t magnitude = bits << 1; // the sign shifted out
    if (magnitude - 0x01000000u < 0xfe000000u)
        return value; // normal
    return magnitude == 0 ? value : 0.0f; // zeros keep their sign
}

// The same without a branch, for loops the compiler runs four samples at a time.
inline float sanitizeFlat (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    const std::uint32_t magnitude = bits << 1;
    const bool keep = (magnitude - 0x01000000u < 0xfe000000u) | (magnitude == 0);
    bits &= 0u - (std::uint32_t) keep;
    std::memcpy (&value, &bits, sizeof bits);
    return value;
}
} // namespace rvb
