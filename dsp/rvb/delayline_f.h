#pragma once

#include <algorithm>
#include <cmath>
#include <memory>

namespace rvb
{
// Tapped delay line whose write position runs backwards, so that the sample of age
// k sits at index + k: taps read the input history without any subtraction. The
// ring is stored twice over, back to back, so that a run of taps reads one
// stretch of memory however the ring wraps under it.
class delayline_f
{
public:
    delayline_f() = default;
    virtual ~delayline_f();

    virtual void setSampleRate (float rate) { sampleRate = rate; }
    virtual float getSampleRate() { return sampleRate; }
    virtual void mute();
    virtual float process (float x);
    virtual void setPrimeMode (bool mode) { primeMode = mode; }
    virtual bool getPrimeMode() { return primeMode; }
    // Milliseconds to samples at the line's rate, rounded up to a prime in prime mode.
    virtual long p_ (float milliseconds);

    void setsize (long n);
    long getsize() const noexcept { return size; }
    // Grows the line to at least n samples keeping every sample's age, so taps
    // read the same history; never shrinks.
    void reserve (long n);

    void push (float x) noexcept
    {
        if (--index < 0)
            index = size - 1;
        store (index, x);
    }

    // n push() calls: the line runs backwards, so each stretch up to the ring's
    // start is a reversed copy.
    void pushRun (const float* in, long n) noexcept
    {
        if (size <= 0)
            return;
        for (long k = 0; k < n;)
        {
            if (index == 0)
                index = size;
            const long stretch = std::min (n - k, index);
            float* to = buffer.get() + index - 1;
            float* mirror = to + size;
            for (long j = 0; j < stretch; ++j)
                to[-j] = mirror[-j] = in[k + j];
            index -= stretch;
            k += stretch;
        }
    }

    // Pushes n samples and adds to out[k] the weighted sum of taps that sample k
    // reads right after its own push, taken in tap order: exactly what n rounds of
    // push() and then sum += gains[i] * tap (ages[i]) give, but tap by tap over the
    // block (a loop the compiler vectorises), in runs short enough that no push
    // overwrites a sample an earlier one still reads.
    void pushAndSumTaps (const float* in, long n, const float* gains, const long* ages, long count, float* out) noexcept;
    // The same in two steps, for more than one set of taps over the same pushes:
    // the longest run the taps allow, and, after a run of m push() calls, adding
    // each sample's weighted taps to sums[k].
    long longestRunFor (const long* ages, long count) const noexcept;
    void sumTapsOfRun (long m, const float* gains, const long* ages, long count, float* sums) const noexcept;
    // The same for taps that travel: each tap's age moves in a straight line
    // from agesFrom (before the run) to agesTo (at its last sample), read between
    // samples by linear interpolation. The run must keep the oldest age read plus
    // one: longestRunFor (the ages rounded up, plus one).
    void sumTravellingTapsOfRun (long m, const float* gains, const float* agesFrom, const float* agesTo, long count,
                                 float* sums) const noexcept;

    // The input of k samples ago (k = 0 is the sample just pushed).
    float tap (long k) const noexcept
    {
        long position = index + k;
        if (position >= size)
            position -= size;
        return buffer[position];
    }

private:
    void store (long position, float x) noexcept { buffer[position] = buffer[position + size] = x; }

    std::unique_ptr<float[]> buffer;
    float sampleRate = 48000.0f;
    long size = 0;
    long index = 0;
    bool primeMode = true;
};
} // namespace rvb
