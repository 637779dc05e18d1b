#pragma once

#include "noise_rng.h"
#include "slot_f.h"

#include <cmath>
#include <cstdint>

namespace rvb
{
// The tank's noise: a periodic fractal table (midpoint displacement) read in a
// loop, a fresh table each period. The next table is built while the current one
// plays, a few points for every sample read, so that no single block pays for a
// whole table; the values and their order are those of building each table at
// once when the previous one runs out.
class fractal_noise_f
{
public:
    static constexpr long length = 32768;

    fractal_noise_f();

    // Starts the sequence of this seed (every render from silence starts with it).
    void seed (std::uint64_t) noexcept;
    // Back to the start of the seeded sequence; costs one table copy.
    void mute() noexcept;
    void read (float* out, long m) noexcept;

private:
    void startBuilding() noexcept;
    // Computes up to `points` more points of the table being built.
    void build (long points) noexcept;

    static constexpr float roughness = 0.5f;
    const float halving = std::pow (2.0f, roughness); // the spread's divisor per level
    // One point built per sample read: a table has length - 1 points to build, so
    // the next one is ready just in time, and every block does the same share.
    static constexpr long pointsPerSample = 1;

    slot_f tables[2];
    // The seeded sequence's first table, and the generator as it stands after it.
    slot_f firstTable;
    noise_rng afterFirstTable;
    int playing = 0;
    long remaining = 0; // samples left in the playing table

    // Where the table being built (the other one) stands.
    long segment = 0, segmentsInLevel = 0, index = 0;
    float amplitude = 0.0f;
    bool built = false;

    noise_rng random;
    std::uint64_t seedValue = noise_rng::defaultSeed;
};
} // namespace rvb
