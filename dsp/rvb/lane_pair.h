#pragma once

#include "biquad_f.h"
#include "iir1_f.h"
#include "lfo_f.h"

#include <algorithm>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace rvb
{
// Left and right run through the same kind of section at once, one in each of two
// lanes (of an SSE register where there is one): the same operations in the same
// order per lane, so the same output to the bit as the sections' own process().
#if defined(__SSE2__)
using lanes_f = __m128;

// GCC and Clang give __m128 element-wise +, - and * (addps, subps, mulps).
inline lanes_f lanes (float left, float right) noexcept { return _mm_setr_ps (left, right, 0.0f, 0.0f); }
// The same value in both lanes (and the unused ones).
inline lanes_f broadcast (float value) noexcept { return _mm_set1_ps (value); }

inline void unpack (lanes_f value, float& left, float& right) noexcept
{
    left = _mm_cvtss_f32 (value);
    right = _mm_cvtss_f32 (_mm_shuffle_ps (value, value, _MM_SHUFFLE (1, 1, 1, 1)));
}

// left[k] and right[k] as a pair, and back.
inline lanes_f lanesAt (const float* left, const float* right, long k) noexcept
{
    return _mm_unpacklo_ps (_mm_load_ss (left + k), _mm_load_ss (right + k));
}

inline void storeLanes (lanes_f value, float* left, float* right, long k) noexcept
{
    _mm_store_ss (left + k, value);
    _mm_store_ss (right + k, _mm_shuffle_ps (value, value, _MM_SHUFFLE (1, 1, 1, 1)));
}

// std::clamp on each lane, for finite values.
inline lanes_f clampLanes (lanes_f value, float low, float high) noexcept
{
    return _mm_max_ps (_mm_min_ps (value, _mm_set1_ps (high)), _mm_set1_ps (low));
}

// std::isfinite (v) ? std::abs (v) : 0 on each lane.
inline lanes_f magnitudeIfFinite (lanes_f value) noexcept
{
    const __m128i magnitude = _mm_and_si128 (_mm_castps_si128 (value), _mm_set1_epi32 (0x7fffffff));
    const __m128i finite = _mm_cmplt_epi32 (magnitude, _mm_set1_epi32 (0x7f800000));
    return _mm_castsi128_ps (_mm_and_si128 (magnitude, finite));
}

// x > y ? a : b on each lane.
inline lanes_f selectWhereGreater (lanes_f x, lanes_f y, lanes_f a, lanes_f b) noexcept
{
    const __m128 greater = _mm_cmpgt_ps (x, y);
    return _mm_or_ps (_mm_and_ps (greater, a), _mm_andnot_ps (greater, b));
}

#else
struct lanes_f
{
    float left, right;
};

inline lanes_f lanes (float left, float right) noexcept { return { left, right }; }
inline lanes_f broadcast (float value) noexcept { return { value, value }; }
inline lanes_f operator+ (lanes_f a, lanes_f b) noexcept { return { a.left + b.left, a.right + b.right }; }
inline lanes_f operator- (lanes_f a, lanes_f b) noexcept { return { a.left - b.left, a.right - b.right }; }
inline lanes_f operator* (lanes_f a, lanes_f b) noexcept { return { a.left * b.left, a.right * b.right }; }

inline void unpack (lanes_f value, float& left, float& right) noexcept
{
    left = value.left;
    right = value.right;
}

inline lanes_f lanesAt (const float* left, const float* right, long k) noexcept { return { left[k], right[k] }; }

inline lanes_f clampLanes (lanes_f value, float low, float high) noexcept
{
    return { std::clamp (value.left, low, high), std::clamp (value.right, low, high) };
}

inline lanes_f magnitudeIfFinite (lanes_f value) noexcept
{
    auto one = [] (float v) { return std::isfinite (v) ? std::abs (v) : 0.0f; };
    return { one (value.left), one (value.right) };
}

inline lanes_f selectWhereGreater (lanes_f x, lanes_f y, lanes_f a, lanes_f b) noexcept
{
    return { x.left > y.left ? a.left : b.left, x.right > y.right ? a.right : b.right };
}

inline void storeLanes (lanes_f value, float* left, float* right, long k) noexcept
{
    left[k] = value.left;
    right[k] = value.right;
}
#endif

// A pair of biquad_f: takes their coefficients and state, gives the state back.
class biquad_pair
{
public:
    biquad_pair (biquad_f& l, biquad_f& r) noexcept
        : left (l), right (r), a1 (lanes (l.a1, r.a1)), a2 (lanes (l.a2, r.a2)), b0 (lanes (l.b0, r.b0)),
          b1 (lanes (l.b1, r.b1)), b2 (lanes (l.b2, r.b2)), x1 (lanes (l.x1, r.x1)), x2 (lanes (l.x2, r.x2)),
          y1 (lanes (l.y1, r.y1)), y2 (lanes (l.y2, r.y2))
    {
    }

    ~biquad_pair()
    {
        unpack (x1, left.x1, right.x1);
        unpack (x2, left.x2, right.x2);
        unpack (y1, left.y1, right.y1);
        unpack (y2, left.y2, right.y2);
    }

    lanes_f process (lanes_f x) noexcept
    {
        return biquadStep (x, x1, x2, y1, y2, a1, a2, b0, b1, b2);
    }

private:
    biquad_f &left, &right;
    const lanes_f a1, a2, b0, b1, b2;
    lanes_f x1, x2, y1, y2;
};

// A pair of iir1_f, the same way.
class iir1_pair
{
public:
    iir1_pair (iir1_f& l, iir1_f& r) noexcept
        : left (l), right (r), a (lanes (l.a, r.a)), b1 (lanes (l.b1, r.b1)), b2 (lanes (l.b2, r.b2)), s (lanes (l.s, r.s))
    {
    }

    ~iir1_pair() { unpack (s, left.s, right.s); }

    lanes_f process (lanes_f x) noexcept
    {
        const lanes_f y = b1 * x + s;
        s = a * y + b2 * x;
        return y;
    }

    // process over a run of left and right, in place.
    void processRun (float* l, float* r, long m) noexcept
    {
        for (long k = 0; k < m; ++k)
            storeLanes (process (lanesAt (l, r, k)), l, r, k);
    }

private:
    iir1_f &left, &right;
    const lanes_f a, b1, b2;
    lanes_f s;
};
// A pair of lfo_f stepping together (as the tank's two oscillators do: muted
// together, stepped every sample), the same way; oscillators whose
// renormalisation counts differ step one after the other instead.
class lfo_pair
{
public:
    lfo_pair (lfo_f& l, lfo_f& r) noexcept
        : left (l), right (r), inStep (l.renormCount == r.renormCount && l.renormLimit == r.renormLimit),
          c (lanes (l.stepCos, r.stepCos)), s (lanes (l.stepSin, r.stepSin)), re (lanes (l.re, r.re)),
          im (lanes (l.im, r.im)), count (l.renormCount)
    {
    }

    ~lfo_pair()
    {
        if (! inStep)
            return;
        unpack (re, left.re, right.re);
        unpack (im, left.im, right.im);
        left.renormCount = right.renormCount = count;
    }

    // process() of each.
    lanes_f process() noexcept
    {
        if (! inStep)
            return lanes (left.process(), right.process());
        const lanes_f out = clampLanes (im, -1.0f, 1.0f);
        const lanes_f nextRe = re * c - s * im;
        const lanes_f nextIm = c * im + re * s;
        re = nextRe;
        im = nextIm;
        if (count++ > left.renormLimit)
        {
            count = 0;
            float reL, reR, imL, imR;
            unpack (re, reL, reR);
            unpack (im, imL, imR);
            lfo_f::renormalise (reL, imL);
            lfo_f::renormalise (reR, imR);
            re = lanes (reL, reR);
            im = lanes (imL, imR);
        }
        return out;
    }

private:
    lfo_f &left, &right;
    const bool inStep;
    const lanes_f c, s;
    lanes_f re, im;
    long count;
};

#if defined(__SSE2__)
// Two pairs of sections in series, left and right, in the four lanes of one
// register: the first pair in lanes 0 and 1 on sample k, the second in lanes 2
// and 3 on sample k - 1. The same arithmetic per lane as each pair's own
// process(), so the same output to the bit, with one step per sample.
template <size_t numStates>
class series_quad
{
public:
    lanes_f state[numStates];

    // Lanes 0, 1 of `first`, 2, 3 of `second`.
    static lanes_f join (lanes_f first, lanes_f second) noexcept
    {
        return _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 2, 1, 0));
    }

    // Runs n samples: input (k) gives the first pair's input (lanes 0, 1),
    // between (k, y) makes the second pair's input from the first one's output
    // for sample k, output (k, y) takes the second pair's output for sample k.
    template <typename Step, typename Input, typename Between, typename Output>
    void run (long n, Step&& step, Input&& input, Between&& between, Output&& output) noexcept
    {
        if (n < 1)
            return;
        // Sample 0 through the first pair alone: the second keeps its state.
        lanes_f held[numStates];
        std::copy (state, state + numStates, held);
        lanes_f y = step (input (0));
        for (size_t i = 0; i < numStates; ++i)
            state[i] = join (state[i], held[i]);
        for (long k = 1; k < n; ++k)
        {
            y = step (_mm_movelh_ps (input (k), between (k - 1, y)));
            output (k - 1, _mm_movehl_ps (y, y));
        }
        // The last sample through the second pair alone.
        std::copy (state, state + numStates, held);
        y = step (_mm_movelh_ps (y, between (n - 1, y)));
        for (size_t i = 0; i < numStates; ++i)
            state[i] = join (held[i], state[i]);
        output (n - 1, _mm_movehl_ps (y, y));
    }

    static lanes_f quad (float firstL, float firstR, float secondL, float secondR) noexcept
    {
        return _mm_setr_ps (firstL, firstR, secondL, secondR);
    }

    static void unquad (lanes_f value, float& firstL, float& firstR, float& secondL, float& secondR) noexcept
    {
        unpack (value, firstL, firstR);
        unpack (_mm_movehl_ps (value, value), secondL, secondR);
    }
};

// Two pairs of biquad_f in series.
class biquad_series : public series_quad<4>
{
public:
    biquad_series (biquad_f& firstL, biquad_f& firstR, biquad_f& secondL, biquad_f& secondR) noexcept
        : sections { &firstL, &firstR, &secondL, &secondR }, a1 (of (&biquad_f::a1)), a2 (of (&biquad_f::a2)),
          b0 (of (&biquad_f::b0)), b1 (of (&biquad_f::b1)), b2 (of (&biquad_f::b2))
    {
        float biquad_f::*fields[] = { &biquad_f::x1, &biquad_f::x2, &biquad_f::y1, &biquad_f::y2 };
        for (size_t i = 0; i < 4; ++i)
            state[i] = of (fields[i]);
    }

    ~biquad_series()
    {
        float biquad_f::*fields[] = { &biquad_f::x1, &biquad_f::x2, &biquad_f::y1, &biquad_f::y2 };
        for (size_t i = 0; i < 4; ++i)
            unquad (state[i], sections[0]->*fields[i], sections[1]->*fields[i], sections[2]->*fields[i],
                    sections[3]->*fields[i]);
    }

    template <typename Input, typename Between, typename Output>
    void run (long n, Input&& input, Between&& between, Output&& output) noexcept
    {
        series_quad::run (
            n, [this] (lanes_f x) noexcept { return biquadStep (x, state[0], state[1], state[2], state[3], a1, a2, b0, b1, b2); },
            input, between, output);
    }

private:
    lanes_f of (float biquad_f::*field) const noexcept
    {
        return quad (sections[0]->*field, sections[1]->*field, sections[2]->*field, sections[3]->*field);
    }

    biquad_f* sections[4];
    const lanes_f a1, a2, b0, b1, b2;
};

// Two pairs of iir1_f in series.
class iir1_series : public series_quad<1>
{
public:
    iir1_series (iir1_f& firstL, iir1_f& firstR, iir1_f& secondL, iir1_f& secondR) noexcept
        : sections { &firstL, &firstR, &secondL, &secondR }, a (of (&iir1_f::a)), b1 (of (&iir1_f::b1)),
          b2 (of (&iir1_f::b2))
    {
        state[0] = of (&iir1_f::s);
    }

    ~iir1_series() { unquad (state[0], sections[0]->s, sections[1]->s, sections[2]->s, sections[3]->s); }

    template <typename Input, typename Between, typename Output>
    void run (long n, Input&& input, Between&& between, Output&& output) noexcept
    {
        series_quad::run (
            n,
            [this] (lanes_f x) noexcept {
                const lanes_f y = b1 * x + state[0];
                state[0] = a * y + b2 * x;
                return y;
            },
            input, between, output);
    }

private:
    lanes_f of (float iir1_f::*field) const noexcept
    {
        return quad (sections[0]->*field, sections[1]->*field, sections[2]->*field, sections[3]->*field);
    }

    iir1_f* sections[4];
    const lanes_f a, b1, b2;
};
#endif
} // namespace rvb
