#include "fractal_noise_f.h"

#include <algorithm>
#include <cmath>

rvb::fractal_noise_f::fractal_noise_f()
{
    for (auto* table : { &tables[0], &tables[1], &firstTable })
    {
        table->alloc (length, 1);
        table->mute();
    }
    seed (noise_rng::defaultSeed);
}

void rvb::fractal_noise_f::seed (std::uint64_t value) noexcept
{
    // The first table of the seeded sequence is built here once and kept, so that
    // starting the sequence again (a cleared tank) costs a copy, not a table.
    seedValue = value;
    random.reseed (value);
    playing = 1;
    startBuilding();
    build (length);
    std::copy (tables[0].left, tables[0].left + length, firstTable.left);
    afterFirstTable = random;
    mute();
}

void rvb::fractal_noise_f::mute() noexcept
{
    std::copy (firstTable.left, firstTable.left + length, tables[0].left);
    playing = 0;
    remaining = length;
    random = afterFirstTable;
    startBuilding();
}

void rvb::fractal_noise_f::startBuilding() noexcept
{
    tables[1 - playing].left[0] = 0.0f;
    segment = length;
    segmentsInLevel = 1;
    index = 0;
    amplitude = 2.0f * roughness * roughness + 0.3f;
    built = false;
}

void rvb::fractal_noise_f::build (long points) noexcept
{
    float* table = tables[1 - playing].left;
    constexpr float half31 = 1073741824.0f; // 2^30
    constexpr float full31 = 2147483648.0f; // 2^31

    // Periodic midpoint displacement: each halving of the segment divides the spread by 2^v.
    while (points > 0 && ! built)
    {
        const long run = std::min (points, segmentsInLevel - index);
        for (long end = index + run; index < end; ++index)
        {
            const long start = index * segment, next = start + segment;
            const float u = table[start] + table[next == length ? 0 : next];
            const float r = (float) random.next();
            table[start + segment / 2] = std::clamp (u / 2.0f + 2.0f * amplitude * (r - half31) / full31, -1.0f, 1.0f);
        }
        points -= run;
        if (index == segmentsInLevel)
        {
            index = 0;
            amplitude = amplitude / halving;
            segment /= 2;
            segmentsInLevel *= 2;
            built = segment < 2;
        }
    }
}

void rvb::fractal_noise_f::read (float* out, long m) noexcept
{
    for (long k = 0; k < m;)
    {
        if (remaining == 0)
        {
            build (length); // already built while the other played: nothing left to do
            playing = 1 - playing;
            remaining = length;
            startBuilding();
        }
        const long stretch = std::min (m - k, remaining);
        const float* from = tables[playing].left + (length - remaining);
        std::copy (from, from + stretch, out + k);
        remaining -= stretch;
        k += stretch;
        build (pointsPerSample * stretch);
    }
}

