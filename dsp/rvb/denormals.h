#pragma once

#include <cmath>
#include <initializer_list>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace rvb
{
// The blocks rely on whoever runs them (the processor, the renderer, the tests and
// benchmarks) setting flush-to-zero and denormals-are-zero, as hosts' audio threads
// do: no arithmetic result is then subnormal, so nothing is cleaned per sample.
// NaN and infinities (which only an input holding them can bring in) are caught
// once per block, on the recursions' states, and the block is cleared.
class ScopedFlushToZero
{
public:
#if defined(__SSE__)
    ScopedFlushToZero() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | flushToZero | denormalsAreZero); }
    ~ScopedFlushToZero() { _mm_setcsr (saved); }

private:
    static constexpr unsigned flushToZero = 0x8000u, denormalsAreZero = 0x0040u;
    unsigned saved;
#endif
};

inline bool allFinite (std::initializer_list<float> values) noexcept
{
    for (float value : values)
        if (! std::isfinite (value))
            return false;
    return true;
}
} // namespace rvb
