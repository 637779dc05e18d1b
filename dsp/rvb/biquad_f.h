#pragma once

#include <cmath>

namespace rvb
{
// One step of a direct form I section on any number type with +, - and * (a float,
// or two lanes of them).
template <typename T>
T biquadStep (T x, T& x1, T& x2, T& y1, T& y2, T a1, T a2, T b0, T b1, T b2) noexcept
{
    const T y = (b1 * x1 + b2 * x2 + b0 * x) - (a1 * y1 + a2 * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// Second-order section, direct form I, a0 normalised to 1.
class biquad_f
{
public:
    // Constant-bandwidth all-pass (bandwidth in octaves) of the audio-EQ cookbook.
    void setAllpass (float frequency, float bandwidthOctaves, float sampleRate) noexcept;
    void mute() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
    bool isFinite() const noexcept { return std::isfinite (x1 + x2 + y1 + y2); }

    float process (float x) noexcept
    {
        return biquadStep (x, x1, x2, y1, y2, a1, a2, b0, b1, b2);
    }

    float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
} // namespace rvb
