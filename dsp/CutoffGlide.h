#pragma once

#include <algorithm>
#include <cmath>

namespace mv
{
// A filter cut-off that follows its setting along a smooth curve in octaves: two
// one-pole stages in series. A host's automation arrives as one step per block;
// a straight glide per step would leave corners at the block rate (sidebands
// beside every tone), while this curve has neither corners nor kinks, so a step
// of any size and a stream of steps both move the filter without a tick.
// Settles exactly on the target, so a filter at rest keeps its exact design.
// Any other setting that moves in ratios (a size) can follow it too, with its
// own time constant.
class CutoffGlide
{
public:
    // Each stage's time constant for a cut-off; a step is all but complete after
    // six of them.
    static constexpr float timeConstantSeconds = 0.012f;

    void prepare (double sampleRate, float stageSeconds = timeConstantSeconds) noexcept
    {
        const double samples = std::max (1.0, stageSeconds * sampleRate);
        coefficient = 1.0 - std::exp (-1.0 / samples);
        setNow (targetHz);
    }

    void setTarget (float hz) noexcept
    {
        if (hz == targetHz)
            return;
        targetHz = hz;
        target = std::log2 (hz);
        moving = true;
    }

    void setNow (float hz) noexcept
    {
        targetHz = currentHz = hz;
        target = stage1 = stage2 = std::log2 (hz);
        moving = false;
    }

    bool isMoving() const noexcept { return moving; }
    float getTarget() const noexcept { return targetHz; }
    float getCurrent() const noexcept { return currentHz; }

    // The cut-off `samples` samples on (one exponential for them all).
    float advance (long samples) noexcept
    {
        if (! moving)
            return targetHz;
        for (long k = 0; k < samples; ++k)
        {
            stage1 += coefficient * (target - stage1);
            stage2 += coefficient * (stage1 - stage2);
        }
        // Within a millionth of an octave: land exactly.
        if (std::abs (target - stage1) < settledOctaves && std::abs (target - stage2) < settledOctaves)
        {
            setNow (targetHz);
            return targetHz;
        }
        currentHz = (float) std::exp2 (stage2);
        return currentHz;
    }

    // Filters follow the glide with a design every this many samples and straight
    // lines between them, per sample: as smooth, at a fraction of the cost.
    static constexpr int designInterval = 8;

private:
    static constexpr double settledOctaves = 1.0e-6;

    // In double: a float's step near log2 (20 kHz) is already a millionth of an octave.
    double coefficient = 1.0;
    float targetHz = 1000.0f, currentHz = 1000.0f;
    double target = 0.0, stage1 = 0.0, stage2 = 0.0;
    bool moving = false;
};
} // namespace mv
