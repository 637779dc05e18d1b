#pragma once

#include <cstdint>
#include <cstring>

// The plate engine's parameter record: a change counter and 21 values named like
// the parameters. Compared byte for byte by the block chain, field by field by
// the engine, so it must hold exactly these 88 bytes.
struct PlateParams
{
    std::int32_t version = 0;
    float roomSize = 0.5f;
    float width = 1.0f;
    float decay = 2.5f;
    float diffusion = 0.9f;
    float preDelay = 15.0f;
    float modRate = 0.5f;
    float modDepth = 1.0f;
    float earlySend = 0.3f;
    float earlyLvl = 1.0f;
    float lateLvl = 1.0f;
    float dampingHiMult = 0.5f;
    float dampingLoMult = 0.5f;
    float dampingHiFreq = 12000.0f;
    float dampingLoFreq = 120.0f;
    float inDamp = 1.0f;
    float tankDamp = 1.0f;
    float outDamp = 1.0f;
    float dcCut = 5.0f;
    float spinDiff = 0.1f;
    float spinLim = 2.5f;
    float wander = 0.0f;

    static constexpr int numValues = 21;
    const float* values() const noexcept { return &roomSize; }

    bool sameBytes (const PlateParams& other) const noexcept { return std::memcmp (this, &other, sizeof (PlateParams)) == 0; }

    // True when any field differs; a NaN value counts as a difference every time.
    bool differsFrom (const PlateParams& other) const noexcept
    {
        if (version != other.version)
            return true;
        for (int i = 0; i < numValues; ++i)
            if (! (values()[i] == other.values()[i]))
                return true;
        return false;
    }
};

static_assert (sizeof (PlateParams) == 22 * 4, "PlateParams must hold exactly its 22 fields");

namespace mv
{
// The Diffuse parameter (%) to the record's diffusion (0 ... 0.95).
inline constexpr float diffusionPerPercent = 0.0095f;

// The record's change counter runs 1 ... 99998 and wraps to 1, never to 0.
inline std::int32_t nextPlateVersion (std::int32_t version) noexcept
{
    return version + 1 >= 99999 ? 1 : version + 1;
}
} // namespace mv
