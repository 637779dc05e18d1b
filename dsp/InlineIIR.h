#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace mv
{
// JUCE's IIR filter arithmetic (transposed direct form II), written out so that a
// block runs with its coefficients and state in registers instead of one
// out-of-line call per sample: the same operations in the same order, so the
// same output to the bit.
struct FirstOrderSection
{
    std::array<float, 3> c { 1.0f, 0.0f, 0.0f }; // b0, b1, a1 (a0 = 1)
    float s = 0.0f;

    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& design) noexcept
    {
        const auto* raw = design.getRawCoefficients();
        c = { raw[0], raw[1], raw[2] };
    }

    float processSample (float x) noexcept
    {
        const float y = (c[0] * x) + s;
        s = (c[1] * x) - (c[2] * y);
        return y;
    }

    void reset() noexcept { s = 0.0f; }
};

struct SecondOrderSection
{
    std::array<float, 5> c { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }; // b0, b1, b2, a1, a2 (a0 = 1)
    float s0 = 0.0f, s1 = 0.0f;

    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& design) noexcept
    {
        const auto* raw = design.getRawCoefficients();
        c = { raw[0], raw[1], raw[2], raw[3], raw[4] };
    }

    float processSample (float x) noexcept
    {
        const float y = (c[0] * x) + s0;
        s0 = (c[1] * x) - (c[3] * y) + s1;
        s1 = (c[2] * x) - (c[4] * y);
        return y;
    }

    // A whole block in place, with everything in locals.
    void process (float* samples, int numSamples) noexcept
    {
        const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        float z0 = s0, z1 = s1;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            const float y = (b0 * x) + z0;
            z0 = (b1 * x) - (a1 * y) + z1;
            z1 = (b2 * x) - (a2 * y);
            samples[i] = y;
        }
        s0 = z0;
        s1 = z1;
    }

    void reset() noexcept { s0 = s1 = 0.0f; }

    // Passes its input through unchanged, to the bit: numerator equal to the
    // denominator and nothing left in the state.
    bool isExactIdentity() const noexcept
    {
        return c[0] == 1.0f && c[1] == c[3] && c[2] == c[4] && s0 == 0.0f && s1 == 0.0f;
    }
};
} // namespace mv
