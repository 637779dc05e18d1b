// Golden renders of the reverb blocks at fixed settings: any change to the
// blocks' per-sample code (optimisation, glide support) must leave these bit for
// bit as they were recorded.
#include "PlatePresets.h"
#include "rvb/earlyref_f.h"
#include "rvb/strev_f.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// FNV-1a over the bit patterns of the samples.
struct BitHash
{
    std::uint64_t value = 1469598103934665603ull;

    void add (const float* samples, long n)
    {
        for (long i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                value ^= (bits >> (8 * b)) & 0xffu;
                value *= 1099511628211ull;
            }
        }
    }
};

// A noise burst and then a pad of three sines, so both the transient and the
// steady paths of the blocks are covered.
std::vector<float> goldenInput (long n, double sampleRate, unsigned phase)
{
    std::vector<float> input ((size_t) n);
    std::uint32_t state = 12345u + phase;
    for (long i = 0; i < n; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const float noise = (float) ((double) (state >> 8) / 8388608.0 - 1.0);
        const double t = (double) i / sampleRate;
        const float pad = (float) (0.1 * (std::sin (2.0 * M_PI * 110.0 * t + phase) + std::sin (2.0 * M_PI * 220.5 * t)
                                          + std::sin (2.0 * M_PI * 331.0 * t)));
        input[(size_t) i] = (i < (long) (0.05 * sampleRate) ? 0.5f * noise : 0.0f) + pad;
    }
    return input;
}

// Sets both blocks as the plate engine applies a preset row, then renders the
// early reflections and feeds their sum with the input into the tank.
// A negative roomSize keeps the preset's; the blocks run `chunk` samples at a time.
std::uint64_t renderPreset (int presetIndex, float sampleRate, long n, float roomSize, long chunkSize)
{
    const auto& row = mv::PlatePresets[(size_t) presetIndex];
    rvb::earlyref_f early;
    rvb::strev_f tank;
    early.setSampleRate (sampleRate);
    tank.setSampleRate (sampleRate);
    const float r = 0.05f + 0.94f * (roomSize < 0.0f ? row.roomSize : roomSize);
    early.setRSFactor (0.12f + 0.88f * (r - 0.05f) / 0.94f);
    tank.setRSFactor (r);
    early.setPreDelay (row.preDelay);
    tank.setDcCut (std::clamp (row.dcCut, 5.0f, 200.0f));
    tank.setSpinDiff (row.spinDiff);
    tank.setSpinLim (std::max (row.spinLim, row.modRate));
    tank.setWander (row.wander);
    tank.setDiffusion ((1.0f - row.diffusion * 0.95f) * 0.85f);
    tank.setDecay (row.decay);
    early.mute();
    tank.mute();

    const auto inL = goldenInput (n, sampleRate, 0);
    const auto inR = goldenInput (n, sampleRate, 1);
    const auto size = (size_t) chunkSize;
    std::vector<float> eL (size), eR (size), tL (size), tR (size), mixL (size), mixR (size);
    BitHash hash;
    for (long o = 0; o < n; o += chunkSize)
    {
        const long chunk = std::min (chunkSize, n - o);
        early.processreplace (const_cast<float*> (inL.data() + o), const_cast<float*> (inR.data() + o), eL.data(),
                              eR.data(), chunk);
        for (long i = 0; i < chunk; ++i)
        {
            mixL[(size_t) i] = inL[(size_t) (o + i)] + 0.3f * eL[(size_t) i];
            mixR[(size_t) i] = inR[(size_t) (o + i)] + 0.3f * eR[(size_t) i];
        }
        tank.setSpin (std::max (row.modRate, 0.05f));
        tank.setModNoise (0.01f * row.modDepth);
        tank.setFeedbackNoise (0.01618f * row.modDepth);
        tank.processreplace (mixL.data(), mixR.data(), tL.data(), tR.data(), chunk);
        for (auto* block : { &eL, &eR, &tL, &tR })
            hash.add (block->data(), chunk);
    }
    return hash.value;
}

struct GoldenCase
{
    int preset;
    float sampleRate;
    std::uint64_t hash;
    float roomSize = -1.0f;
    long chunk = 256;
};

const GoldenCase goldenCases[] = {
    { 0, 48000.0f, 0x0ca0ce18e8bf7344ull },
    { 8, 48000.0f, 0x19817bb83aaf1292ull },
    { 13, 44100.0f, 0x91248d8bdfec0976ull },
    { 20, 48000.0f, 0x671bc62751a2ab8aull },
    { 26, 96000.0f, 0x3a808033d5542a9aull },
    // The smallest room, whose lines are shorter than a block, and odd block sizes.
    { 4, 44100.0f, 0x801af58cae1e90bbull, 0.0f, 1000 },
    { 17, 48000.0f, 0x1f62a7f92842b1a8ull, 0.0f, 61 },
    { 11, 48000.0f, 0xb8a32cc00d5078faull, 1.0f, 4096 },
};
} // namespace

TEST (RvbGoldenRender, PresetsAtFixedSettingsAreBitIdentical)
{
    for (const auto& c : goldenCases)
    {
        SCOPED_TRACE (testing::Message() << "preset " << c.preset << " at " << c.sampleRate << " Hz");
        const auto hash = renderPreset (c.preset, c.sampleRate, (long) (1.5 * c.sampleRate), c.roomSize, c.chunk);
        EXPECT_EQ (hash, c.hash) << "got 0x" << std::hex << hash;
    }
}
