#pragma once

#include "CutoffGlide.h"
#include "InlineIIR.h"

#include <cmath>
#include <vector>

// Resonance-free second-order Butterworth cut whose cut-off glides smoothly to
// each new setting (CutoffGlide), redesigned every sample while it moves.
// CutEQ<float, true> is the high-pass (a low cut), CutEQ<float, false> the low-pass.
template <typename SampleType, bool isHighPass>
class CutEQ
{
public:

    void prepare (double newSampleRate, int numChannels, int /*unused*/ = 0)
    {
        sampleRate = (float) newSampleRate;
        sections.assign ((size_t) std::max (1, numChannels), {});
        cutoff.prepare (newSampleRate);
        cutoff.setNow (20000.0f);
        lastCutoff = 20000.0f;
        design (20000.0f);
    }

    // Aims the glide at a new cut-off (limited to 20 Hz ... 20 kHz by the caller's
    // contract as well as here). Audio thread only.
    void setTargetCutoff (float hz) noexcept { cutoff.setTarget (juce::jlimit (20.0f, 20000.0f, hz)); }

    // Lands on a cut-off at once (after a preparation or a cleared reverb, where a
    // glide would only colour the first sounds).
    void setCutoffNow (float hz) noexcept
    {
        cutoff.setNow (juce::jlimit (20.0f, 20000.0f, hz));
        lastCutoff = cutoff.getCurrent();
        design (lastCutoff);
    }

    float getTargetCutoff() const noexcept { return cutoff.getTarget(); }
    float getCurrentCutoff() const noexcept { return cutoff.getCurrent(); }
    float getLastCutoff() const noexcept { return lastCutoff; }

    // Filters every channel in place; every filter shares one coefficient set.
    void processBlock (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        const int numChannels = std::min (buffer.getNumChannels(), (int) sections.size());
        const int numSamples = buffer.getNumSamples();
        if (numChannels < 1 || numSamples < 1)
            return;

        if (isMoving())
        {
            // All channels move together, sample by sample, on straight lines
            // between designs a few samples apart; a stereo pair in two lanes.
            auto* const* channels = buffer.getArrayOfWritePointers();
            if (numChannels == 2)
            {
                auto& left = sections[0];
                auto& right = sections[1];
                auto z0 = rvb::lanes (left.s0, right.s0), z1 = rvb::lanes (left.s1, right.s1);
                glide (numSamples, [&] (int i, auto coefficient) noexcept {
                    auto both = [&coefficient] (size_t c) noexcept { return rvb::broadcast (coefficient (c)); };
                    rvb::storeLanes (mv::secondOrderStep (rvb::lanesAt (channels[0], channels[1], i), z0, z1, both (0),
                                                          both (1), both (2), both (3), both (4)),
                                     channels[0], channels[1], i);
                });
                rvb::unpack (z0, left.s0, right.s0);
                rvb::unpack (z1, left.s1, right.s1);
            }
            else
            {
                glide (numSamples, [&] (int i, auto coefficient) noexcept {
                    const std::array<float, 5> now { coefficient (0), coefficient (1), coefficient (2), coefficient (3),
                                                     coefficient (4) };
                    for (int channel = 0; channel < numChannels; ++channel)
                    {
                        auto& section = sections[(size_t) channel];
                        section.c = now;
                        channels[channel][i] = section.processSample (channels[channel][i]);
                    }
                });
            }
            for (auto& section : sections)
                section.c = designed;
            return;
        }
        if (numChannels == 2)
        {
            sections[0].c = designed;
            sections[0].processPair (sections[1], buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
            return;
        }
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& section = sections[(size_t) channel];
            section.c = designed;
            section.process (buffer.getWritePointer (channel), numSamples);
        }
    }

    // This cut, then `next` (the other kind) on the same buffer: with both at rest
    // on a stereo buffer, in one pass (the same output to the bit).
    template <bool nextIsHighPass>
    void processBlockThen (CutEQ<SampleType, nextIsHighPass>& next, juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        const int numSamples = buffer.getNumSamples();
        if (isMoving() || next.isMoving() || buffer.getNumChannels() != 2 || sections.size() < 2
            || next.sections.size() < 2)
        {
            processBlock (buffer);
            next.processBlock (buffer);
            return;
        }
        sections[0].c = sections[1].c = designed;
        next.sections[0].c = next.sections[1].c = next.designed;
        sections[0].processPairThen (sections[1], next.sections[0], next.sections[1], buffer.getWritePointer (0),
                                     buffer.getWritePointer (1), numSamples);
    }

    // The design's six values (b0, b1, b2, a0, a1, a2) for a cut-off; above just
    // below half the sample rate the cut-off is limited, where the designs break.
    std::array<float, 6> designFor (float f) const noexcept
    {
        constexpr float s = 1.4142271f;
        const float limited = std::min (f, maximumCutoffRatio * sampleRate);
        const float w = juce::MathConstants<float>::pi * limited / sampleRate;
        if constexpr (isHighPass)
        {
            const float k = std::tan (w);
            const float b = 1.0f / (1.0f + s * k + k * k);
            return { b, -2.0f * b, b, 1.0f, 2.0f * b * (k * k - 1.0f), b * (1.0f - s * k + k * k) };
        }
        else
        {
            const float l = 1.0f / std::tan (w);
            const float b = 1.0f / (1.0f + s * l + l * l);
            return { b, 2.0f * b, b, 1.0f, 2.0f * b * (1.0f - l * l), b * (1.0f - s * l + l * l) };
        }
    }

    static constexpr float maximumCutoffRatio = 0.495f;

private:
    template <typename, bool>
    friend class CutEQ;

    bool isMoving() const noexcept
    {
        return cutoff.isMoving() || cutoff.getTarget() != lastCutoff;
    }

    // Calls filter (i, coefficient) for each sample of a glide, where coefficient (c)
    // is the c-th of b0, b1, b2, a1, a2 at sample i: designs a few
    // samples apart, straight lines between them (each stretch's lines worked out
    // first, coefficient by coefficient, which vector units do eight at a time).
    template <typename Filter>
    void glide (int numSamples, Filter&& filter) noexcept
    {
        constexpr int interval = mv::CutoffGlide::designInterval;
        std::array<std::array<float, interval>, 5> lines;
        for (int i = 0; i < numSamples;)
        {
            const int step = std::min (interval, numSamples - i);
            const auto from = designed;
            const float f = cutoff.advance (step);
            if (f != lastCutoff)
            {
                lastCutoff = f;
                design (f);
            }
            for (size_t c = 0; c < lines.size(); ++c)
                for (int j = 0; j < interval; ++j)
                {
                    const float u = (float) (j + 1) / (float) step;
                    lines[c][(size_t) j] = from[c] + u * (designed[c] - from[c]);
                }
            for (int j = 0; j < step; ++j, ++i)
                filter (i, [&lines, j] (size_t c) noexcept { return lines[c][(size_t) j]; });
        }
    }

    // a0 is exactly 1, so the design needs no normalising: b0, b1, b2, a1, a2.
    void design (float f) noexcept
    {
        const auto d = designFor (f);
        designed = { d[0], d[1], d[2], d[4], d[5] };
    }

    float sampleRate = 44100.0f;
    float lastCutoff = 20000.0f;
    mv::CutoffGlide cutoff;
    std::vector<mv::SecondOrderSection> sections;
    std::array<float, 5> designed {};
};
