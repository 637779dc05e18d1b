/*
 * Turns the wet signal down while the dry signal is loud. For each block, process() sets the
 * threshold and smoothing coefficients from its arguments, then works in stretches of up to 256
 * samples: the detectors merge their envelopes into one level buffer, and duck() turns that into a
 * single gain shared by the processed channels. Envelopes and gain carry over from block to block.
 * prepare() has to come first, because with no detectors no channel is processed.
 */
#include "FocusDucker.h"

#include "rvb/lane_pair.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
float coefficientFor (float sampleRate, float seconds) noexcept
{
    // One-pole smoothing factor: after the given time a step has covered about 63 % of its way. 1
    // ms at 48 kHz gives exp(-1/48), about 0.979.
    return std::exp (-1.0f / (sampleRate * seconds));
}
} // namespace

void FocusDucker::prepare (double newSampleRate, int numChannels)
{
    sampleRate = (float) newSampleRate;
    detectors.resize ((size_t) std::max (0, numChannels));
    for (auto& detector : detectors)
    {
        detector.sampleRate = sampleRate;
        detector.attack = coefficientFor (sampleRate, 0.001f);
        detector.release = coefficientFor (sampleRate, 0.15f);
        detector.envelope = 0.0f;
    }
    gain = 1.0f;
}

float FocusDucker::reductionDb (float overDb, float ratio) noexcept
{
    const float knee = overDb < 6.0f ? overDb * overDb / 24.0f : overDb - 3.0f;
    // At 4:1 this is three quarters of the knee value: 12 dB over gives 9, so 6.75 dB of
    // reduction.
    return (1.0f - 1.0f / ratio) * knee;
}

void FocusDucker::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet, float strengthPercent,
                           float recoveryMs) noexcept
{
    // 0 % puts the threshold at 0 dB, 50 % at -30 dB and 100 % at -60 dB.
    thresholdDb = -60.0f * strengthPercent / 100.0f;
    thresholdGain = std::pow (10.0f, thresholdDb / 20.0f);
    ratio = 4.0f;
    // Recovery is held to at least 5 ms; a NaN fails the comparison and gets 5 ms too.
    const float releaseSeconds = recoveryMs > 5.0f ? recoveryMs * 0.001f : 0.005f;
    for (auto& detector : detectors)
    {
        detector.attack = coefficientFor (detector.sampleRate, 0.001f);
        detector.release = coefficientFor (detector.sampleRate, releaseSeconds);
    }

    const int numChannels = std::min ({ dry.getNumChannels(), wet.getNumChannels(), (int) detectors.size() });
    const int numSamples = std::min (dry.getNumSamples(), wet.getNumSamples());
    const float* const* key = dry.getArrayOfReadPointers();
    float* const* out = wet.getArrayOfWritePointers();

    // Each detector runs over a stretch with its state in registers; then the gain.
    constexpr int stretch = 256;
    std::array<float, stretch> level;
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int m = std::min (stretch, numSamples - start);
        // The detectors only ever raise level, so leftovers from the previous stretch would hold
        // the gain down.
        std::fill (level.begin(), level.begin() + m, 0.0f);
        // The count is also capped by detectors.size(), so followPair() can rely on two detectors.
        if (numChannels == 2)
            followPair (key[0] + start, key[1] + start, level.data(), m);
        else
            for (int c = 0; c < numChannels; ++c)
                detectors[(size_t) c].follow (key[c] + start, level.data(), m);
        duck (level.data(), out, start, m, numChannels);
    }
}

void FocusDucker::Detector::follow (const float* key, float* level, int m) noexcept
{
    float e = envelope;
    for (int n = 0; n < m; ++n)
    {
        // A non-finite key sample would stay in the envelope for good.
        const float raw = key[n];
        const float x = std::isfinite (raw) ? std::abs (raw) : 0.0f;
        const float a = x > e ? attack : release;
        e = a * e + (1.0f - a) * x;
        // The loudest channel sets the level.
        level[n] = std::max (level[n], e);
    }
    envelope = e;
}

void FocusDucker::followPair (const float* left, const float* right, float* level, int m) noexcept
{
    // Detector::follow for two channels in two lanes: the same arithmetic per lane.
    auto& l = detectors[0];
    auto& r = detectors[1];
    const auto attack = rvb::lanes (l.attack, r.attack), release = rvb::lanes (l.release, r.release);
    const auto one = rvb::lanes (1.0f, 1.0f);
    auto e = rvb::lanes (l.envelope, r.envelope);
    for (int n = 0; n < m; ++n)
    {
        const auto x = rvb::magnitudeIfFinite (rvb::lanesAt (left, right, n));
        const auto a = rvb::selectWhereGreater (x, e, attack, release);
        e = a * e + (one - a) * x;
        float eL, eR;
        rvb::unpack (e, eL, eR);
        level[n] = std::max (std::max (level[n], eL), eR);
    }
    rvb::unpack (e, l.envelope, r.envelope);
}

void FocusDucker::duck (const float* level, float* const* out, int start, int m, int numChannels) noexcept
{
    // follow is 1 - 0.995f in float arithmetic, so the two weights add up to exactly 1.
    constexpr float keep = 0.995f, follow = 0.004999995f;
    // At rest below the threshold the gain stays exactly 1: nothing to do.
    static_assert (keep * 1.0f + follow * 1.0f == 1.0f);
    if (gain == 1.0f && std::none_of (level, level + m, [this] (float l) { return l > thresholdGain; }))
        return;

    for (int n = 0; n < m; ++n)
    {
        float target = 1.0f;
        if (level[n] > thresholdGain)
        {
            const float levelDb = level[n] > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (level[n])) : -100.0f;
            const float reduction = reductionDb (levelDb - thresholdDb, ratio);
            // At 50 % strength a level of 0.25 (-12 dB) is 18 dB over: the knee gives 15, the
            // reduction is 11.25 dB and the target about 0.27.
            target = reduction < 100.0f ? std::pow (10.0f, -reduction / 20.0f) : 0.0f;
        }

        // Moves 0.5 % of the remaining distance per sample, which keeps jumps in the target from
        // clicking.
        gain = keep * gain + follow * target;
        for (int c = 0; c < numChannels; ++c)
            out[c][start + n] *= gain;
    }
}
