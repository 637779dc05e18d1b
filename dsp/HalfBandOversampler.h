#pragma once

#include "rvb/lane_pair.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <vector>

namespace mv
{
// Two-times oversampling with JUCE's half-band polyphase IIR design at maximum
// quality (what juce::dsp::Oversampling does with one filterHalfBandPolyphaseIIR
// stage and no integer latency), with the same arithmetic in the same order per
// channel, so the same samples to the bit; a stereo pair runs its two channels and
// both polyphase paths side by side in the four lanes of one register.
class HalfBandOversampler
{
public:
    void prepare (int numChannels, int maximumBlockSize)
    {
        up = designFor (0.10f * 0.5f, -90.0f);
        down = designFor (0.12f * 0.5f, -75.0f);
        channels = std::max (1, numChannels);
        upState.assign ((size_t) channels, {});
        downState.assign ((size_t) channels, {});
        delayDown.assign ((size_t) channels, 0.0f);
        buffer.setSize (channels, 2 * std::max (1, maximumBlockSize));
        reset();
    }

    void reset() noexcept
    {
        for (auto* states : { &upState, &downState })
            for (auto& state : *states)
                state.fill (0.0f);
        std::fill (delayDown.begin(), delayDown.end(), 0.0f);
        buffer.clear();
    }

    // n samples of the first numChannels channels, to 2n samples each in the
    // oversampled buffer.
    void processUp (const float* const* in, int numChannels, int n) noexcept
    {
        forChannels (numChannels, upState, [&] { upPair (in[0], in[1], n); },
                     [&] (int c) { upChannel (in[c], c, n); });
    }

    float* getUpSampled (int channel) noexcept { return buffer.getWritePointer (channel); }

    // Back to n samples per channel, written to `out`.
    void processDown (float* const* out, int numChannels, int n) noexcept
    {
        forChannels (numChannels, downState, [&] { downPair (out[0], out[1], n); },
                     [&] (int c) { downChannel (out[c], c, n); });
    }

private:
    static constexpr int maxStages = 8;
    using States = std::array<float, maxStages>;

    // The first-order all-pass coefficients, the direct path's first, then the
    // delayed path's (after its unit delay).
    struct Design
    {
        std::array<float, maxStages> alphas {};
        int direct = 0, total = 0;
        int delayed() const noexcept { return total - direct; }
    };

    static Design designFor (float transitionWidth, float stopbandDecibels)
    {
        const auto structure =
            juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDecibels);
        Design design;
        auto add = [&design] (const juce::dsp::IIR::Coefficients<float>& section) {
            if (design.total < maxStages)
                design.alphas[(size_t) design.total++] = section.coefficients[0];
        };
        for (int i = 0; i < structure.directPath.size(); ++i)
            add (*structure.directPath.getObjectPointer (i));
        design.direct = design.total;
        for (int i = 1; i < structure.delayedPath.size(); ++i)
            add (*structure.delayedPath.getObjectPointer (i));
        return design;
    }

    // One first-order all-pass of a path, on a float or on four lanes of them.
    template <typename T>
    static T allpassStep (T input, T& state, T alpha) noexcept
    {
        const T output = alpha * input + state;
        state = input - alpha * output;
        return output;
    }

    // A stereo pair in lanes, any other count channel by channel; then, as JUCE
    // does block by block, the states out of the subnormal range.
    template <typename Pair, typename Single>
    void forChannels (int numChannels, std::vector<States>& states, Pair&& pair, Single&& single) noexcept
    {
        numChannels = std::min (numChannels, channels);
        if (numChannels == 2 && lanePathFits())
            pair();
        else
            for (int c = 0; c < numChannels; ++c)
                single (c);
        snapStatesToZero (states);
    }

    // JUCE keeps the filter states out of the subnormal range block by block.
    void snapStatesToZero (std::vector<States>& states) noexcept
    {
        for (auto& state : states)
            for (auto& s : state)
                if (! (s < -1.0e-8f || s > 1.0e-8f))
                    s = 0.0f;
    }

    void upChannel (const float* in, int channel, int n) noexcept
    {
        auto& s = upState[(size_t) channel];
        float* out = buffer.getWritePointer (channel);
        for (int i = 0; i < n; ++i)
        {
            float direct = in[i];
            for (int k = 0; k < up.direct; ++k)
                direct = allpassStep (direct, s[(size_t) k], up.alphas[(size_t) k]);
            out[2 * i] = direct;
            float delayed = in[i];
            for (int k = up.direct; k < up.total; ++k)
                delayed = allpassStep (delayed, s[(size_t) k], up.alphas[(size_t) k]);
            out[2 * i + 1] = delayed;
        }
    }

    void downChannel (float* out, int channel, int n) noexcept
    {
        auto& s = downState[(size_t) channel];
        const float* in = buffer.getReadPointer (channel);
        float delay = delayDown[(size_t) channel];
        for (int i = 0; i < n; ++i)
        {
            float direct = in[2 * i];
            for (int k = 0; k < down.direct; ++k)
                direct = allpassStep (direct, s[(size_t) k], down.alphas[(size_t) k]);
            float delayed = in[2 * i + 1];
            for (int k = down.direct; k < down.total; ++k)
                delayed = allpassStep (delayed, s[(size_t) k], down.alphas[(size_t) k]);
            out[i] = (delay + direct) * 0.5f;
            delay = delayed;
        }
        delayDown[(size_t) channel] = delay;
    }

#if defined(__SSE2__)
    // Lanes: left direct, right direct, left delayed, right delayed; step k runs
    // each path's stage k (a path without one passes its value on).
    bool lanePathFits() const noexcept { return channels == 2; }

    struct LaneSteps
    {
        __m128 alpha[maxStages], active[maxStages], state[maxStages];
        int steps = 0, bothPaths = 0;

        LaneSteps (const Design& design, const States& left, const States& right) noexcept
        {
            steps = std::max (design.direct, design.delayed());
            bothPaths = std::min (design.direct, design.delayed());
            for (int k = 0; k < steps; ++k)
            {
                const bool direct = k < design.direct, delayed = k < design.delayed();
                const auto d = (size_t) k, l = (size_t) (design.direct + k);
                alpha[d] = _mm_setr_ps (direct ? design.alphas[d] : 0.0f, direct ? design.alphas[d] : 0.0f,
                                        delayed ? design.alphas[l] : 0.0f, delayed ? design.alphas[l] : 0.0f);
                state[d] = _mm_setr_ps (direct ? left[d] : 0.0f, direct ? right[d] : 0.0f, delayed ? left[l] : 0.0f,
                                        delayed ? right[l] : 0.0f);
                active[d] = _mm_castsi128_ps (_mm_setr_epi32 (direct ? -1 : 0, direct ? -1 : 0, delayed ? -1 : 0,
                                                              delayed ? -1 : 0));
            }
        }

        // With the counts known when compiled (the designs used here), every
        // coefficient and state stays in a register.
        template <int bothPathsFixed, int stepsFixed>
        __m128 run (__m128 x) noexcept
        {
            static_assert (stepsFixed <= maxStages);
            for (size_t k = 0; k < (size_t) bothPathsFixed; ++k)
                x = allpassStep (x, state[k], alpha[k]);
            for (size_t k = bothPathsFixed; k < (size_t) stepsFixed; ++k)
                x = stepOneSide (x, k);
            return x;
        }

        __m128 stepOneSide (__m128 x, size_t k) noexcept
        {
            __m128 next = state[k];
            const __m128 output = allpassStep (x, next, alpha[k]);
            // Lanes past their path's last stage keep their value and state.
            state[k] = _mm_or_ps (_mm_and_ps (active[k], next), _mm_andnot_ps (active[k], state[k]));
            return _mm_or_ps (_mm_and_ps (active[k], output), _mm_andnot_ps (active[k], x));
        }

        __m128 run (__m128 x) noexcept
        {
            size_t k = 0;
            for (; k < (size_t) bothPaths; ++k)
                x = allpassStep (x, state[k], alpha[k]);
            for (; k < (size_t) steps; ++k)
                x = stepOneSide (x, k);
            return x;
        }

        void leave (const Design& design, States& left, States& right) const noexcept
        {
            for (int k = 0; k < steps; ++k)
            {
                alignas (16) float lanes[4];
                _mm_store_ps (lanes, state[(size_t) k]);
                const auto d = (size_t) k, l = (size_t) (design.direct + k);
                if (k < design.direct)
                {
                    left[d] = lanes[0];
                    right[d] = lanes[1];
                }
                if (k < design.delayed())
                {
                    left[l] = lanes[2];
                    right[l] = lanes[3];
                }
            }
        }
    };

    // Runs `loop` with the lane steps' run() for this design, compiled for its
    // stage counts where they are the usual ones.
    template <typename Loop>
    static void withRun (LaneSteps& steps, Loop&& loop) noexcept
    {
        if (steps.bothPaths == 3 && steps.steps == 4)
            loop ([&steps] (__m128 x) noexcept { return steps.run<3, 4> (x); });
        else if (steps.bothPaths == 3 && steps.steps == 3)
            loop ([&steps] (__m128 x) noexcept { return steps.run<3, 3> (x); });
        else
            loop ([&steps] (__m128 x) noexcept { return steps.run (x); });
    }

    void upPair (const float* inL, const float* inR, int n) noexcept
    {
        LaneSteps steps (up, upState[0], upState[1]);
        float* outL = buffer.getWritePointer (0);
        float* outR = buffer.getWritePointer (1);
        withRun (steps, [&] (auto&& run) noexcept {
            for (int i = 0; i < n; ++i)
            {
                const __m128 x = rvb::lanesAt (inL, inR, i);
                const __m128 y = run (_mm_movelh_ps (x, x));
                rvb::storeLanes (y, outL, outR, 2 * i);
                rvb::storeLanes (_mm_movehl_ps (y, y), outL, outR, 2 * i + 1);
            }
        });
        steps.leave (up, upState[0], upState[1]);
    }

    void downPair (float* outL, float* outR, int n) noexcept
    {
        LaneSteps steps (down, downState[0], downState[1]);
        const float* inL = buffer.getReadPointer (0);
        const float* inR = buffer.getReadPointer (1);
        __m128 delay = rvb::lanes (delayDown[0], delayDown[1]);
        const __m128 half = _mm_set1_ps (0.5f);
        withRun (steps, [&] (auto&& run) noexcept {
            for (int i = 0; i < n; ++i)
            {
                const __m128 y = run (_mm_movelh_ps (rvb::lanesAt (inL, inR, 2 * i), rvb::lanesAt (inL, inR, 2 * i + 1)));
                rvb::storeLanes ((delay + y) * half, outL, outR, i);
                delay = _mm_movehl_ps (y, y);
            }
        });
        rvb::unpack (delay, delayDown[0], delayDown[1]);
        steps.leave (down, downState[0], downState[1]);
    }
#else
    bool lanePathFits() const noexcept { return false; }
    void upPair (const float*, const float*, int) noexcept {}
    void downPair (float*, float*, int) noexcept {}
#endif

    Design up, down;
    int channels = 0;
    std::vector<States> upState, downState;
    std::vector<float> delayDown;
    juce::AudioBuffer<float> buffer;
};
} // namespace mv
