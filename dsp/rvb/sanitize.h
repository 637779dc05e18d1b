#pragma once

#include <cstdint>
#include <cstring>

namespace rvb
{
// NaN, infinities and subnormals become 0; zero and normal numbers pass. Works on
// the bit pattern so that it holds whatever the FPU's denormal mode is.
inline float sanitize (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    const std::uint32_t exponent = bits & 0x7f800000u;
    if (exponent == 0x7f800000u)
        return 0.0f;
    if (exponent == 0 && (bits & 0x007fffffu) != 0)
        return 0.0f;
    return value;
}
} // namespace rvb
