#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Feed-forward ducker: follows the dry signal's level and turns the wet signal
// down by 4:1 above a threshold set by the strength, with a soft knee.
class FocusDucker
{
public:
    void prepare (double sampleRate, int numChannels);

    // Ducks every channel of `wet` under the level of `dry` (the same channel count
    // and length). strength in %, recovery in ms.
    void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet, float strengthPercent,
                  float recoveryMs) noexcept;

    float getGain() const noexcept { return gain; }
    float getThresholdDb() const noexcept { return thresholdDb; }

    // Reduction in dB for a detected level `over` dB above the threshold.
    static float reductionDb (float overDb, float ratio) noexcept;

private:
    struct Detector
    {
        float sampleRate = 44100.0f;
        float attack = 0.0f;
        float release = 0.0f;
        float envelope = 0.0f;

        // Follows m key samples; raises level[n] to the envelope where it is higher.
        void follow (const float* key, float* level, int m) noexcept;
    };

    // Detector::follow for the usual two channels at once.
    void followPair (const float* left, const float* right, float* level, int m) noexcept;
    // Turns m samples of every channel of `out` from `start` on down by the gain
    // that follows the detected level.
    void duck (const float* level, float* const* out, int start, int m, int numChannels) noexcept;

    std::vector<Detector> detectors;
    float sampleRate = 44100.0f;
    float thresholdDb = 0.0f;
    float thresholdGain = 1.0f;
    float ratio = 4.0f;
    float gain = 1.0f;
};
