#pragma once

namespace rvb
{
// The first v >= n that is 2 or odd without an odd divisor up to sqrt(v); even
// values other than 2 are skipped, so 0 gives 1.
inline long roundUpToPrime (long n) noexcept
{
    for (long v = n < 0 ? 0 : n;; ++v)
    {
        if (v == 2)
            return v;
        if (v % 2 == 0)
            continue;
        bool prime = true;
        for (long d = 3; d * d <= v; d += 2)
        {
            if (v % d == 0)
            {
                prime = false;
                break;
            }
        }
        if (prime)
            return v;
    }
}
} // namespace rvb
