#pragma once

namespace rvb
{
// One-pole DC blocker: y = coef * y1 + (x - x1).
class dccut_f
{
public:
    void setCutOnFreq (float frequency, float sampleRate) noexcept;
    void mute() noexcept { x1 = y1 = 0.0f; }

    // Unsanitised; the tank sanitises the value it continues with.
    float process (float x) noexcept
    {
        const float y = coef * y1 + (x - x1);
        x1 = x;
        y1 = y;
        return y;
    }

    // process over a run, in place.
    void processRun (float* data, long m) noexcept
    {
        auto local = *this; // a copy the compiler can keep in registers
        for (long k = 0; k < m; ++k)
            data[k] = local.process (data[k]);
        *this = local;
    }

    float coef = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};
} // namespace rvb
