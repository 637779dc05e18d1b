#include "SizeFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace
{
constexpr double hostRate = 48000.0;
constexpr long hostBlock = 512;

// Sends a size per block as a host's lane does and plays what the follower asks
// for at once (as a pool with a tank always free would): the sizes played, block by block.
std::vector<float> follow (const std::function<float (double)>& sizeAt, double seconds, float start = 0.5f)
{
    SizeFollower follower;
    follower.prepare (hostRate, start);
    float playing = start;
    std::vector<float> played;
    for (long b = 0; b < (long) (seconds * hostRate / hostBlock); ++b)
    {
        follower.request (sizeAt ((double) (b * hostBlock) / hostRate));
        if (const auto size = follower.advance (hostBlock, playing))
            playing = *size;
        played.push_back (playing);
    }
    return played;
}

int changesIn (const std::vector<float>& played)
{
    int changes = 0;
    for (size_t i = 1; i < played.size(); ++i)
        changes += played[i] != played[i - 1] ? 1 : 0;
    return changes;
}

long blocksFor (double seconds)
{
    return (long) std::ceil (seconds * hostRate / hostBlock);
}
} // namespace

// A step lands exactly, once it has held still; not before.
TEST (SizeFollower, AStepLandsExactlyOnceItHoldsStill)
{
    const auto played = follow ([] (double t) { return t < 0.5 ? 0.5f : 0.8f; }, 2.0);
    const long stepBlock = blocksFor (0.5);
    const long landing = stepBlock + blocksFor (SizeFollower::stillSeconds);
    EXPECT_EQ (played[(size_t) (landing - 2)], 0.5f);
    EXPECT_EQ (played[(size_t) landing], 0.8f);
    EXPECT_EQ (played.back(), 0.8f);
    EXPECT_EQ (changesIn (played), 1);
}

// Sizes that keep moving are followed along the smoothing, in steps wider than
// the band; moving back and forth quickly, the size stays near the mean; and
// every lane lands exactly where it stops.
TEST (SizeFollower, MovingSizesAreFollowedInFewStepsAndLandWhereTheyStop)
{
    struct Case
    {
        const char* what;
        std::function<float (double)> sizeAt;
        int fewestChanges, mostChanges;
    };
    auto lfo = [] (double hz) {
        return [hz] (double t) { return t < 10.0 ? 0.5f + 0.2f * (float) std::sin (2.0 * M_PI * hz * t) : 0.6f; };
    };
    // No step of a sweep is narrower than the band.
    const int sweepSteps = (int) std::ceil (std::log (0.99 / 0.05) / std::log1p (SizeFollower::followBand)) + 1;
    const Case cases[] = {
        { "slow lane 0.5 -> 0.51 over 10 s", [] (double t) { return 0.5f + 0.001f * (float) std::min (t, 10.0); }, 1, 1 },
        { "sweep 0.05 -> 0.99 over 10 s", [] (double t) { return 0.05f + 0.094f * (float) std::min (t, 10.0); }, 10, sweepSteps },
        { "LFO 8 Hz", lfo (8.0), 1, 3 },
        { "LFO 2 Hz", lfo (2.0), 1, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto played = follow (c.sizeAt, 12.0, c.sizeAt (0.0));
        EXPECT_GE (changesIn (played), c.fewestChanges);
        EXPECT_LE (changesIn (played), c.mostChanges);
        EXPECT_EQ (played.back(), c.sizeAt (12.0));
    }
}

// A size that lands at once (a preset, a silent reverb) is taken as played: no
// move follows it.
TEST (SizeFollower, AResetIsNotAMove)
{
    SizeFollower follower;
    follower.prepare (hostRate, 0.5f);
    follower.reset (0.9f);
    EXPECT_EQ (follower.advance (hostBlock, 0.9f), std::nullopt);
    follower.request (0.9f);
    EXPECT_EQ (follower.advance (hostBlock, 0.9f), std::nullopt);
}
