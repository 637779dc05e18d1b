#pragma once

#include <cstdint>

namespace rvb
{
// Uniform integers in [0, 2^31 - 1] for the tank's noise. Each tank owns one, so
// instances share nothing and renders are reproducible (no C library rand()).
class noise_rng
{
public:
    static constexpr std::uint64_t defaultSeed = 0x4d6f7276616e65ull;

    explicit noise_rng (std::uint64_t seed = defaultSeed) noexcept { reseed (seed); }

    void reseed (std::uint64_t seed) noexcept { state = seed; }

    // splitmix64: full period, good equidistribution, a handful of operations.
    std::uint32_t next() noexcept
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return (std::uint32_t) (z >> 33);
    }

private:
    std::uint64_t state = defaultSeed;
};
} // namespace rvb
