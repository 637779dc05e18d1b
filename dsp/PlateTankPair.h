#pragma once

#include "rvb/strev_f.h"

#include <array>

// The plate tank and a spare, so that a preset change or a new size leaves no
// hole and no pitch bend: the input moves to the cleared spare, set at once,
// while the tank that played rings out as it was, with the input fading away
// from it. Both are reserved at preparation, so nothing allocates. When the
// spare is not free (or the playing tank has only just started), a size move
// cross-fades the playing tank's read heads instead.
class PlateTankPair
{
public:
    static constexpr float retiredInputFadeSeconds = 0.3f;
    static constexpr float inputFadeInSeconds = 0.02f;
    // A retired tank rings for this many decay times (down 90 dB), then fades.
    static constexpr float ringOutDecays = 1.5f;
    static constexpr float releaseSeconds = 0.03f;
    // A ringing tank this far into its ring-out (down 30 dB) may be let go early
    // for a new size.
    static constexpr float quietEnoughDecays = 0.5f;
    // A tank younger than this moves by cross-fades: it holds little to hand over.
    static constexpr float youngSeconds = 0.3f;

    // Sizes both tanks for the rate, with room up to `maxFactor`, and clears them.
    void prepare (float sampleRate, float maxFactor);
    void mute() noexcept;

    // `immediately` lands at once (after a clear, when nothing can click).
    void setSize (float factor, bool immediately) noexcept;
    // Hands the input to the spare, cleared and landed at this size and the
    // settings given so far, while the playing tank rings out. Needs a free spare.
    void startAfresh (float factor) noexcept { handOver (factor); }
    bool spareIsFree() const noexcept { return retired == Retired::idle; }
    // Lets a ringing spare go (a short fade), so that it is free soon.
    void releaseSpare() noexcept
    {
        if (retired == Retired::ringing)
            release();
    }
    void setDecay (float seconds, bool immediately) noexcept;
    void setDiffusion (float amount, bool immediately) noexcept;

    // For the settings that both tanks simply share.
    template <typename Change>
    void forEach (Change&& change)
    {
        for (auto& tank : tanks)
            change (tank);
    }

    void process (float* inL, float* inR, float* outL, float* outR, int n) noexcept;

    rvb::strev_f& playing() noexcept { return tanks[(size_t) active]; }
    const rvb::strev_f& playing() const noexcept { return tanks[(size_t) active]; }
    bool isHandingOver() const noexcept { return retired != Retired::idle; }

private:
    enum class Retired { idle, ringing, releasing };
    static constexpr int maxBlock = 256;

    rvb::strev_f& spare() noexcept { return tanks[(size_t) (1 - active)]; }
    void handOver (float factor) noexcept;
    void release() noexcept;
    void processHandOver (float* inL, float* inR, float* outL, float* outR, int n) noexcept;

    std::array<rvb::strev_f, 2> tanks;
    int active = 0;
    Retired retired = Retired::idle;
    float sampleRate = 44100.0f;
    // Both on the S-curve of a glide: no kink at either end.
    rvb::glide_f retiredInputFade, inputFadeIn, releaseFade;
    long ringLeft = 0, ringTotal = 0, playingFor = 0;
    // A size waiting for the spare to finish its release (0: none).
    float sizeForSpare = 0.0f;
    std::array<float, maxBlock> playingInL {}, playingInR {}, retiredInL {}, retiredInR {}, retiredOutL {}, retiredOutR {};
};
