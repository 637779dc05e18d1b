#include "rvb/fractal_noise_f.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Three periods of noise read in runs of `run` samples.
std::vector<float> readNoise (rvb::fractal_noise_f& noise, long run)
{
    std::vector<float> out ((size_t) (3 * rvb::fractal_noise_f::length + 17));
    for (long k = 0; k < (long) out.size(); k += run)
        noise.read (out.data() + k, std::min (run, (long) out.size() - k));
    return out;
}
} // namespace

// The next table is built while the current one plays; however a host's blocks
// cut the reads, the sequence is the same, and a mute starts it again.
TEST (RvbNoise, SequenceIsTheSameWhateverTheReadSizesAndRestartsOnMute)
{
    rvb::fractal_noise_f reference;
    const auto expected = readNoise (reference, rvb::fractal_noise_f::length);
    for (const long run : { 1L, 7L, 256L, 4095L, rvb::fractal_noise_f::length + 1 })
    {
        SCOPED_TRACE (run);
        rvb::fractal_noise_f noise;
        EXPECT_EQ (readNoise (noise, run), expected);
        noise.mute();
        EXPECT_EQ (readNoise (noise, run), expected);
    }
    // A new table each period, every value in range.
    const auto period = rvb::fractal_noise_f::length;
    EXPECT_NE (std::vector<float> (expected.begin(), expected.begin() + period),
               std::vector<float> (expected.begin() + period, expected.begin() + 2 * period));
    for (float x : expected)
        ASSERT_TRUE (x >= -1.0f && x <= 1.0f);

    rvb::fractal_noise_f other;
    other.seed (1234);
    EXPECT_NE (readNoise (other, 512), expected);
}
