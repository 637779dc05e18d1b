#include "delayline_f.h"

#include "allocation.h"
#include "primes.h"

#include <algorithm>
#include <array>
#include <cmath>

rvb::delayline_f::~delayline_f() = default;

void rvb::delayline_f::mute()
{
    if (buffer != nullptr)
        std::fill (buffer.get(), buffer.get() + 2 * size, 0.0f);
}

float rvb::delayline_f::process (float x)
{
    if (--index < 0)
        index = size - 1;
    const float y = buffer[index];
    store (index, x);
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
    auto fresh = allocateSamples (2 * n, "delayline::setsize", n);
    if (buffer != nullptr)
    {
        // Pending samples keep their order: growing puts them at the far end, shrinking
        // keeps the n most recent ones.
        const long offset = std::max (0L, n - size);
        const long kept = std::min (n, size);
        for (long age = 0; age < kept; ++age)
            fresh[offset + age] = fresh[offset + age + n] = tap (age);
        index = 0;
    }
    buffer = std::move (fresh);
    size = n;
}

void rvb::delayline_f::reserve (long n)
{
    if (n <= size)
        return;
    auto fresh = allocateSamples (2 * n, "delayline::setsize", n);
    for (long age = 0; age < size; ++age)
        fresh[age] = fresh[age + n] = tap (age);
    buffer = std::move (fresh);
    size = n;
    index = 0;
}

namespace
{
// sums[k] += g[j] * p[j][-k] for k in [from, to), the taps j in order, the sum
// kept in a register across the group.
template <int group>
void addTaps (float* sums, long from, long to, const float* const* p, const float* g) noexcept
{
    const float* q[group];
    float gain[group];
    for (int j = 0; j < group; ++j)
    {
        q[j] = p[j];
        gain[j] = g[j];
    }
    for (long k = from; k < to; ++k)
    {
        float s = sums[k];
        for (int j = 0; j < group; ++j)
            s += gain[j] * q[j][-k];
        sums[k] = s;
    }
}

// addTaps for the first `taps` (1 ... group) of a group.
template <int group>
void addFirstTaps (int taps, float* sums, long from, long to, const float* const* p, const float* g) noexcept
{
    if constexpr (group > 1)
        if (taps < group)
            return addFirstTaps<group - 1> (taps, sums, from, to, p, g);
    addTaps<group> (sums, from, to, p, g);
}
} // namespace

void rvb::delayline_f::pushAndSumTaps (const float* in, long n, const float* gains, const long* ages, long count,
                                       float* out) noexcept
{
    // A run of m pushes keeps every sample the run's taps read while oldest + m <= size.
    const long run = longestRunFor (ages, count);
    for (long start = 0; start < n; start += run)
    {
        const long m = std::min (run, n - start);
        pushRun (in + start, m);
        sumTapsOfRun (m, gains, ages, count, out + start);
    }
}

long rvb::delayline_f::longestRunFor (const long* ages, long count) const noexcept
{
    long oldest = 0;
    for (long i = 0; i < count; ++i)
        oldest = std::max (oldest, ages[i]);
    return std::max (1L, size - oldest);
}

void rvb::delayline_f::sumTapsOfRun (long m, const float* gains, const long* ages, long count, float* sums) const noexcept
{
    // Taps in groups (a group's sum stays in a register). Sample k of the run
    // reads position index + (m - 1 - k) + age, wrapped: in the ring's second copy
    // that is one stretch of memory, read backwards.
    constexpr int group = 9;
    for (long first = 0; first < count; first += group)
    {
        const int taps = (int) std::min ((long) group, count - first);
        const float* p[group];
        for (int j = 0; j < taps; ++j)
        {
            long position = index + (m - 1) + ages[first + j];
            while (position >= size)
                position -= size;
            p[j] = buffer.get() + size + position;
        }
        addFirstTaps<group> (taps, sums, 0, m, p, gains + first);
    }
}

void rvb::delayline_f::sumTravellingTapsOfRun (long m, const float* gains, const float* agesFrom, const float* agesTo,
                                               long count, float* sums) const noexcept
{
    for (long i = 0; i < count; ++i)
    {
        const double from = agesFrom[i], step = ((double) agesTo[i] - from) / (double) m;
        const float gain = gains[i];
        // Stretches over which the whole part of the age stays: there each sample
        // reads one position further on, and only the fraction moves.
        for (long start = 0; start < m;)
        {
            const long whole = (long) std::floor (from + (double) (start + 1) * step);
            long end = m;
            if (step > 0.0)
                end = (long) std::ceil (((double) (whole + 1) - from) / step) - 1;
            else if (step < 0.0)
                end = (long) std::floor (((double) whole - from) / step);
            end = std::clamp (end, start + 1, m);
            const float fraction0 = (float) (from + (double) (start + 1) * step - (double) whole);
            const float fractionStep = (float) step;
            for (long k = start; k < end;)
            {
                // Sample k reads ages `whole` and `whole + 1` at raw positions r and
                // r + 1; the ring wraps at `size`.
                const long r = index + (m - 1 - k) + whole;
                long length = end - k;
                const float* a;
                const float* b;
                if (r >= size)
                {
                    length = std::min (length, r - size + 1);
                    a = buffer.get() + (r - size);
                    b = a + 1;
                }
                else if (r == size - 1)
                {
                    length = 1;
                    a = buffer.get() + r;
                    b = buffer.get();
                }
                else
                {
                    length = std::min (length, r + 1);
                    a = buffer.get() + r;
                    b = a + 1;
                }
                const float offset = fraction0 + (float) (k - start) * fractionStep;
                float* out = sums + k;
                // Counted in int, so that the loop runs four samples at a time.
                for (int j = 0; j < (int) length; ++j)
                {
                    const float fraction = offset + (float) j * fractionStep;
                    out[j] += gain * (a[-j] + fraction * (b[-j] - a[-j]));
                }
                k += length;
            }
            start = end;
        }
    }
}
