#pragma once

#include "rvb/lane_pair.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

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

// Two first-order sections (left, right) side by side in two lanes, the same
// arithmetic per lane; takes their coefficients and state, gives the state back.
class FirstOrderPair
{
public:
    FirstOrderPair (FirstOrderSection& l, FirstOrderSection& r) noexcept
        : left (l), right (r), b0 (rvb::lanes (l.c[0], r.c[0])), b1 (rvb::lanes (l.c[1], r.c[1])),
          a1 (rvb::lanes (l.c[2], r.c[2])), s (rvb::lanes (l.s, r.s))
    {
    }

    ~FirstOrderPair() { rvb::unpack (s, left.s, right.s); }

    rvb::lanes_f processSample (rvb::lanes_f x) noexcept
    {
        const rvb::lanes_f y = (b0 * x) + s;
        s = (b1 * x) - (a1 * y);
        return y;
    }

private:
    FirstOrderSection &left, &right;
    const rvb::lanes_f b0, b1, a1;
    rvb::lanes_f s;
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

    // Two channels through this section's coefficients at once (`other` keeps the
    // second channel's state), one in each SSE lane: the same arithmetic per lane,
    // so the same output to the bit as two calls of process().
    void processPair (SecondOrderSection& other, float* first, float* second, int numSamples) noexcept
    {
#if defined(__SSE2__)
        const __m128 b0 = _mm_set1_ps (c[0]), b1 = _mm_set1_ps (c[1]), b2 = _mm_set1_ps (c[2]);
        const __m128 a1 = _mm_set1_ps (c[3]), a2 = _mm_set1_ps (c[4]);
        __m128 z0 = _mm_setr_ps (s0, other.s0, 0.0f, 0.0f);
        __m128 z1 = _mm_setr_ps (s1, other.s1, 0.0f, 0.0f);
        for (int i = 0; i < numSamples; ++i)
        {
            const __m128 x = _mm_unpacklo_ps (_mm_load_ss (first + i), _mm_load_ss (second + i));
            const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), z0);
            z0 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), z1);
            z1 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
            _mm_store_ss (first + i, y);
            _mm_store_ss (second + i, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
        }
        alignas (16) float state[4];
        _mm_store_ps (state, z0);
        s0 = state[0];
        other.s0 = state[1];
        _mm_store_ps (state, z1);
        s1 = state[0];
        other.s1 = state[1];
#else
        other.c = c;
        process (first, numSamples);
        other.process (second, numSamples);
#endif
    }

    // Passes its input through unchanged, to the bit: numerator equal to the
    // denominator and nothing left in the state.
    bool isExactIdentity() const noexcept
    {
        return c[0] == 1.0f && c[1] == c[3] && c[2] == c[4] && s0 == 0.0f && s1 == 0.0f;
    }
};
} // namespace mv
