#pragma once

#include "rvb/strev_f.h"

#include <array>
#include <optional>

// The plate tanks that play and ring out, so that no move cuts a tail and no
// tank's lines are ever read at two lengths (which would detune what circulates).
//
// One tank plays: it takes the input. A new size or a preset hands the input to
// a free tank, cleared and landed at its settings, while the tank that played
// keeps its size and rings on without input until it has fallen 90 dB (counted
// along its decay, which may still move), then fades out in 30 ms and is free
// again. For a new size the input moves over a short complementary fade, so that
// for steady input the tail dying away and the new tank, building up along the
// same decay, keep the level; a preset may build up more slowly than the old one
// dies away, so the old tank keeps its input a little longer. With no
// tank free, or too soon after the last hand-over, a new size waits and the
// playing tank keeps its size meanwhile: the latest size asked for is taken up
// as soon as a tank is free. All tanks are reserved at preparation, so nothing
// allocates; the worst case runs all of them.
//
// Per tank: free -> playing -> ringing -> releasing -> free. `immediately` (a
// silent reverb: after preparation or a clear) lands a size on the playing tank.
class PlateTankPool
{
public:
    static constexpr int numTanks = 3;
    static constexpr float inputFadeSeconds = 0.02f;
    static constexpr float presetInputFadeSeconds = 0.3f;
    static constexpr float releaseSeconds = 0.03f;
    // Steps a host sends over two blocks become one hand-over.
    static constexpr float handOverSpacingSeconds = 0.1f;

    // Sizes every tank for the rate, with room up to `maxFactor`, and clears them.
    void prepare (float sampleRate, float maxFactor);
    void mute() noexcept;

    void setSize (float factor, bool immediately) noexcept;
    // Hands the input to a free tank, cleared and landed at this size and the
    // settings given so far, while the playing tank rings out. Needs a free tank.
    void startAfresh (float factor) noexcept { handOver (factor, presetInputFadeSeconds); }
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
        // How far through its ring-out (1: down 90 dB).
        float ringProgress = 0.0f;
    };
    static constexpr int maxBlock = 256;

    std::optional<int> freeTank() const noexcept;
    long spacingSamples() const noexcept { return (long) (handOverSpacingSeconds * sampleRate); }
    bool mayHandOver() const noexcept { return sinceHandOver >= spacingSamples() && hasFreeTank(); }
    void handOver (float factor, float retiredInputFadeSeconds = inputFadeSeconds) noexcept;
    void age (Tank& tank, int n) noexcept;
    void processAll (float* inL, float* inR, float* outL, float* outR, int n) noexcept;

    std::array<Tank, numTanks> tanks;
    int active = 0;
    float sampleRate = 44100.0f;
    long sinceHandOver = 0;
    std::optional<float> pendingSize;
    std::array<float, maxBlock> fadedL {}, fadedR {}, ringL {}, ringR {};
};
