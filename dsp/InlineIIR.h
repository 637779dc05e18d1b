#pragma once

#include "rvb/lane_pair.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace mv
{
// JUCE's IIR filter arithmetic (transposed direct form II), written out so that a
// block runs with its coefficients and state in registers instead of one
// out-of-line call per sample: the same operations in the same order, so the
// same output to the bit. One step, on a float or on two lanes of them.
template <typename T>
T firstOrderStep (T x, T& s, T b0, T b1, T a1) noexcept
{
    const T y = (b0 * x) + s;
    s = (b1 * x) - (a1 * y);
    return y;
}

template <typename T>
T secondOrderStep (T x, T& s0, T& s1, T b0, T b1, T b2, T a1, T a2) noexcept
{
    const T y = (b0 * x) + s0;
    s0 = (b1 * x) - (a1 * y) + s1;
    s1 = (b2 * x) - (a2 * y);
    return y;
}

// One first-order design, a0 normalised to 1.
struct FirstOrderCoefficients
{
    float b0, b1, a1;

    // JUCE's first-order designs (bilinear), normalised.
    static FirstOrderCoefficients lowPass (float cutoff, float sampleRate) noexcept
    {
        const float n = std::tan (juce::MathConstants<float>::pi * cutoff / sampleRate);
        const float inverse = 1.0f / (n + 1.0f);
        return { n * inverse, n * inverse, (n - 1.0f) * inverse };
    }

    static FirstOrderCoefficients highPass (float cutoff, float sampleRate) noexcept
    {
        const float n = std::tan (juce::MathConstants<float>::pi * cutoff / sampleRate);
        const float inverse = 1.0f / (n + 1.0f);
        return { inverse, -inverse, (n - 1.0f) * inverse };
    }
};

struct FirstOrderSection
{
    std::array<float, 3> c { 1.0f, 0.0f, 0.0f }; // b0, b1, a1 (a0 = 1)
    float s = 0.0f;

    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& design) noexcept
    {
        const auto* raw = design.getRawCoefficients();
        c = { raw[0], raw[1], raw[2] };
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

    rvb::lanes_f processSample (rvb::lanes_f x) noexcept { return firstOrderStep (x, s, b0, b1, a1); }

    // With a design of the moment for both lanes (a cut-off on its way).
    rvb::lanes_f processSample (rvb::lanes_f x, const FirstOrderCoefficients& c) noexcept
    {
        return firstOrderStep (x, s, rvb::lanes (c.b0, c.b0), rvb::lanes (c.b1, c.b1), rvb::lanes (c.a1, c.a1));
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

    float processSample (float x) noexcept { return secondOrderStep (x, s0, s1, c[0], c[1], c[2], c[3], c[4]); }

    // A whole block in place, with everything in locals.
    void process (float* samples, int numSamples) noexcept
    {
        const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        float z0 = s0, z1 = s1;
        for (int i = 0; i < numSamples; ++i)
            samples[i] = secondOrderStep (samples[i], z0, z1, b0, b1, b2, a1, a2);
        s0 = z0;
        s1 = z1;
    }

    void reset() noexcept { s0 = s1 = 0.0f; }

    // Two channels through this section's coefficients at once (`other` keeps the
    // second channel's state), one in each lane: the same output to the bit as
    // two calls of process().
    void processPair (SecondOrderSection& other, float* first, float* second, int numSamples) noexcept
    {
        auto both = [] (float v) noexcept { return rvb::lanes (v, v); };
        const auto b0 = both (c[0]), b1 = both (c[1]), b2 = both (c[2]), a1 = both (c[3]), a2 = both (c[4]);
        auto z0 = rvb::lanes (s0, other.s0), z1 = rvb::lanes (s1, other.s1);
        for (int i = 0; i < numSamples; ++i)
            rvb::storeLanes (secondOrderStep (rvb::lanesAt (first, second, i), z0, z1, b0, b1, b2, a1, a2), first, second, i);
        rvb::unpack (z0, s0, other.s0);
        rvb::unpack (z1, s1, other.s1);
    }

    // A stereo pair through this section and `other` (the right channel's state,
    // this section's coefficients), then through `nextLeft` and `nextRight` (with
    // nextLeft's coefficients): one
    // four-lane register holds the first sections on sample i and the second ones
    // on sample i - 1, the same arithmetic per lane, so the same output to the bit
    // as process() of each in turn.
    void processPairThen (SecondOrderSection& other, SecondOrderSection& nextLeft, SecondOrderSection& nextRight,
                          float* left, float* right, int numSamples) noexcept;

    // Passes its input through unchanged, to the bit: numerator equal to the
    // denominator and nothing left in the state.
    bool isExactIdentity() const noexcept
    {
        return c[0] == 1.0f && c[1] == c[3] && c[2] == c[4] && s0 == 0.0f && s1 == 0.0f;
    }
};

inline void SecondOrderSection::processPairThen (SecondOrderSection& other, SecondOrderSection& nextLeft,
                                                 SecondOrderSection& nextRight, float* left, float* right,
                                                 int numSamples) noexcept
{
    if (numSamples < 1)
        return;
#if defined(__SSE2__)
    const auto& next = nextLeft.c;
    auto both = [&] (size_t i) noexcept { return _mm_setr_ps (c[i], c[i], next[i], next[i]); };
    const __m128 b0 = both (0), b1 = both (1), b2 = both (2), a1 = both (3), a2 = both (4);
    rvb::series_quad<2> series;
    series.state[0] = series.quad (s0, other.s0, nextLeft.s0, nextRight.s0);
    series.state[1] = series.quad (s1, other.s1, nextLeft.s1, nextRight.s1);
    series.run (
        numSamples,
        [&] (__m128 x) noexcept { return secondOrderStep (x, series.state[0], series.state[1], b0, b1, b2, a1, a2); },
        [&] (long i) noexcept { return rvb::lanesAt (left, right, i); }, [] (long, __m128 y) noexcept { return y; },
        [&] (long i, __m128 y) noexcept { rvb::storeLanes (y, left, right, i); });
    series.unquad (series.state[0], s0, other.s0, nextLeft.s0, nextRight.s0);
    series.unquad (series.state[1], s1, other.s1, nextLeft.s1, nextRight.s1);
#else
    processPair (other, left, right, numSamples);
    nextLeft.processPair (nextRight, left, right, numSamples);
#endif
}
} // namespace mv
