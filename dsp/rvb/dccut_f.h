#pragma once

namespace rvb
{
// One-pole DC blocker: y = coef * y1 + (x - x1).
class dccut_f
{
public:
    void setCutOnFreq (float frequency, float sampleRate) noexcept;
    void mute() noexcept { x1 = y1 = 0.0f; }

    float process (float x) noexcept
    {
        const float y = coef * y1 + (x - x1);
        x1 = x;
        y1 = y;
        return y;
    }

    float coef = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};
} // namespace rvb
