#pragma once

#include <cmath>

namespace mv
{
// The loudest sample the reverb takes in: +60 dBFS, far beyond any real signal. A
// stream that says more is broken (a damaged float file, a faulty plug-in
// upstream), and one such sample would make the tail roar for seconds.
inline constexpr float inputCeiling = 1000.0f;

// Zeroes what the chain must not take in: NaN, infinities and samples beyond the
// ceiling.
inline void guardInput (float* samples, int numSamples) noexcept
{
    // Written back whatever it holds, so that the loop runs four samples at a time.
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        samples[i] = std::abs (x) <= inputCeiling ? x : 0.0f; // NaN fails every comparison
    }
}
} // namespace mv
