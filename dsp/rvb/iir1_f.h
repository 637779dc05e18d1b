#pragma once

#include <cmath>

namespace rvb
{
// First-order (one pole, one zero) section from the bilinear transform:
// y = b1 x + s, s = a y + b2 x.
class iir1_f
{
public:
    void setLPF (float cutoff, float sampleRate) noexcept;
    void setHPF (float cutoff, float sampleRate) noexcept;
    void mute() noexcept { s = 0.0f; }
    bool isFinite() const noexcept { return std::isfinite (s); }

    float process (float x) noexcept
    {
        const float y = b1 * x + s;
        s = a * y + b2 * x;
        return y;
    }

    float a = 0.0f;
    float b1 = 1.0f;
    float b2 = 0.0f;
    float s = 0.0f;
};
} // namespace rvb
