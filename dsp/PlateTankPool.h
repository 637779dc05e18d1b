#pragma once

#include "SizeFollower.h"
#include "rvb/strev_f.h"

#include <array>
#include <optional>

// The plate tanks that play and ring out, so that no move cuts a tail and no
// tank's lines are ever read at two lengths (which would detune what circulates).
//
// One tank plays: it takes the input. A new size or a preset hands the input to
// a free tank, cleared and landed at its settings, while the tank that played
// keeps its size and rings on without input until it has fallen ringOutDecibels
// (counted along its decay, which may still move), then fades out in 30 ms and is free
// again. The input moves over a slow complementary fade, and the new tank takes
// over the old one's modulation where it stands: for a size close to the old one
// the two then act as one tank, and a held note keeps its pitch and level. Which
// size to hand over to, and when, is the size follower's (a step lands once it
// holds still, a moving size is followed slowly). With no tank free, or while
// the last hand-over still fades, the playing tank keeps its size meanwhile: the
// size wanted then is taken up as soon as a tank is free. All tanks are reserved
// at preparation, so nothing allocates; the worst case runs all of them.
//
// Per tank: free -> playing -> ringing -> releasing -> free. `immediately` (a
// silent reverb: after preparation or a clear) lands a size on the playing tank.
class PlateTankPool
{
public:
    static constexpr int numTanks = 3;
    // For a new size: slow against the tank's build-up, so that a note handed
    // over starts and stops in the tanks without ringing in neighbouring modes.
    static constexpr float inputFadeSeconds = 0.3f;
    // For a preset: the new tank takes the input at once (a new sound may start
    // afresh), while the old one keeps it a little longer, since a preset may
    // build up more slowly than the old one dies away.
    static constexpr float presetFadeInSeconds = 0.02f;
    static constexpr float presetOverlapSeconds = 0.3f;
    static constexpr float releaseSeconds = 0.03f;
    // Where a tail that rang out is let go: below anything heard in a mix, and
    // soon enough that the latest size waits no longer than it must.
    static constexpr double ringOutDecibels = 70.0;
    // A hand-over's fade ends before the next may begin; steps a host sends over
    // a few blocks become one hand-over.
    static constexpr float handOverSpacingSeconds = 0.35f;

    // Sizes every tank for the rate, with room up to `maxFactor`, and clears them.
    void prepare (float sampleRate, float maxFactor);
    void mute() noexcept;

    void setSize (float factor, bool immediately) noexcept;
    // Hands the input to a free tank, cleared and landed at this size and the
    // settings given so far, while the playing tank rings out. Needs a free tank.
    void startAfresh (float factor) noexcept
    {
        sizes.reset (factor);
        handOver (factor, presetFadeInSeconds, presetOverlapSeconds);
    }
    bool hasFreeTank() const noexcept { return freeTank().has_value(); }
    void setDecay (float seconds, bool immediately) noexcept;
    void setDiffusion (float amount, bool immediately) noexcept;

    // For the settings that every tank simply shares.
    template <typename Change>
    void forEach (Change&& change)
    {
        for (auto& tank : tanks)
            change (tank.reverb);
    }

    void process (float* inL, float* inR, float* outL, float* outR, int n) noexcept;

    rvb::strev_f& playing() noexcept { return tanks[(size_t) active].reverb; }
    const rvb::strev_f& playing() const noexcept { return tanks[(size_t) active].reverb; }
    // True while a tank other than the playing one still sounds.
    bool isHandingOver() const noexcept;

private:
    enum class Role { free, playing, ringing, releasing };
    struct Tank
    {
        rvb::strev_f reverb;
        Role role = Role::free;
        // The input fading in (playing) or out (ringing); the release fade.
        rvb::glide_f fade;
        // The input's gain when the fade out began (a tank retired while its
        // fade in still ran fades out from where it was).
        float inputGainAtRetirement = 1.0f;
        // How far through its ring-out (1: down ringOutDecibels).
        float ringProgress = 0.0f;
        // A free tank's lines are cleared a piece per block, so that no block
        // pays for all of it: until then it is not silent.
        bool silent = true;
    };
    static constexpr long silencedPerSample = 16;
    static constexpr int maxBlock = 256;

    std::optional<int> freeTank() const noexcept;
    long spacingSamples() const noexcept { return (long) (handOverSpacingSeconds * sampleRate); }
    bool mayHandOver() const noexcept { return sinceHandOver >= spacingSamples() && hasFreeTank(); }
    void handOver (float factor, float fadeInSeconds = inputFadeSeconds, float fadeOutSeconds = inputFadeSeconds) noexcept;
    void age (Tank& tank, int n) noexcept;
    void processAll (float* inL, float* inR, float* outL, float* outR, int n) noexcept;

    std::array<Tank, numTanks> tanks;
    int active = 0;
    float sampleRate = 44100.0f;
    long sinceHandOver = 0;
    SizeFollower sizes;
    std::array<float, maxBlock> fadedL {}, fadedR {}, ringL {}, ringR {};
};
