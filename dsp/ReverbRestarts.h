#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// What the audio thread does, block by block, about preset changes and restarts
// (a restored state), in one place.
//
//   steady     --askPreset--> steady: the next block outside a restore starts
//                             the preset in a fresh tank (presetToStart, then
//                             presetStarted) while the old tail rings out
//   steady     --askRestart--> fadingOut: the wet path fades to silence over
//                             wetFadeSeconds; a preset asked for meanwhile waits
//                             to land with the restart
//   fadingOut  --silent and no restore running--> the caller clears the reverb
//                             and lands it on the settings and the waiting preset
//                             (presetForRestart, then restarted) --> fadingIn
//   fadingIn   --faded in--> steady
//
// Preparing lands everything at once: prepare() makes a preset asked for before
// it wait for the restart that the preparation lands (or, with a restore running
// then, for the next restart: askRestart).
class ReverbRestarts
{
public:
    static constexpr double wetFadeSeconds = 0.005;

    void prepare (double sampleRate) noexcept
    {
        wetFade.reset ((int) std::floor (wetFadeSeconds * sampleRate));
        wetFade.setCurrentAndTargetValue (1.0f);
        if (presetAsked.has_value())
            presetWaiting = std::exchange (presetAsked, std::nullopt);
    }

    // Any index: one out of range only re-reads the panel.
    void askPreset (int index) noexcept
    {
        if (restarting)
            presetWaiting = index;
        else
            presetAsked = index;
    }

    void askRestart() noexcept
    {
        restarting = true;
        if (presetAsked.has_value())
            presetWaiting = std::exchange (presetAsked, std::nullopt);
        wetFade.setTargetValue (0.0f);
    }

    bool isSteady() const noexcept { return ! restarting && ! presetAsked.has_value(); }
    bool isRestarting() const noexcept { return restarting; }

    // A preset to start in a fresh tank now (never while restarting).
    std::optional<int> presetToStart() const noexcept { return restarting ? std::nullopt : presetAsked; }
    void presetStarted() noexcept { presetAsked.reset(); }

    void applyWetFade (juce::AudioBuffer<float>& wet, int numSamples) noexcept
    {
        if (wetFade.isSmoothing() || wetFade.getCurrentValue() != 1.0f)
            wetFade.applyGain (wet, numSamples);
    }

    // Once the wet path has faded out: the restart may land now.
    bool readyToRestart() const noexcept { return restarting && wetFade.getCurrentValue() == 0.0f; }
    const std::optional<int>& presetForRestart() const noexcept { return presetWaiting; }
    void restarted() noexcept
    {
        restarting = false;
        presetWaiting.reset();
        wetFade.setTargetValue (1.0f);
    }

private:
    std::optional<int> presetAsked, presetWaiting;
    bool restarting = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetFade;
};
