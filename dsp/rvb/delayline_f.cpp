#include "delayline_f.h"

#include "allocation.h"
#include "primes.h"

#include <algorithm>
#include <cmath>

rvb::delayline_f::~delayline_f() = default;

void rvb::delayline_f::mute()
{
    if (buffer != nullptr)
        std::fill (buffer.get(), buffer.get() + size, 0.0f);
}

float rvb::delayline_f::process (float x)
{
    if (--index < 0)
        index = size - 1;
    const float y = buffer[index];
    buffer[index] = x;
    return y;
}

long rvb::delayline_f::p_ (float milliseconds)
{
    const long n = (long) std::trunc ((double) (milliseconds * sampleRate) * 0.001);
    return primeMode ? roundUpToPrime (n) : n;
}

void rvb::delayline_f::setsize (long n)
{
    if (n <= 0)
        return;
    auto fresh = allocateSamples (n, "delayline::setsize", n);
    if (buffer != nullptr)
    {
        // Pending samples keep their order: growing puts them at the far end, shrinking
        // keeps the n most recent ones.
        const long offset = std::max (0L, n - size);
        const long kept = std::min (n, size);
        for (long age = 0; age < kept; ++age)
            fresh[offset + age] = tap (age);
        index = 0;
    }
    buffer = std::move (fresh);
    size = n;
}

void rvb::delayline_f::reserve (long n)
{
    if (n <= size)
        return;
    auto fresh = allocateSamples (n, "delayline::setsize", n);
    for (long age = 0; age < size; ++age)
        fresh[age] = tap (age);
    buffer = std::move (fresh);
    size = n;
    index = 0;
}

void rvb::delayline_f::pushAndSumTaps (const float* in, long n, const float* gains, const long* ages, long count,
                                       float* out) noexcept
{
    long oldest = 0;
    for (long i = 0; i < count; ++i)
        oldest = std::max (oldest, ages[i]);
    // A run of m pushes keeps every sample the run's taps read while oldest + m <= size.
    const long run = std::max (1L, size - oldest);
    for (long start = 0; start < n; start += run)
    {
        const long m = std::min (run, n - start);
        for (long k = 0; k < m; ++k)
            push (in[start + k]);
        float* sums = out + start;
        for (long i = 0; i < count; ++i)
        {
            // Sample k of the run reads position index + (m - 1 - k) + age, wrapped.
            const float g = gains[i];
            long base = index + (m - 1) + ages[i];
            while (base >= size)
                base -= size;
            const long unwrapped = std::min (m, base + 1);
            const float* p = buffer.get() + base;
            for (long k = 0; k < unwrapped; ++k)
                sums[k] += g * p[-k];
            p += size;
            for (long k = unwrapped; k < m; ++k)
                sums[k] += g * p[-k];
        }
    }
}

