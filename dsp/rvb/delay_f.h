#pragma once

#include "ringbuffer_f.h"

namespace rvb
{
// A plain ring-buffer delay of `size` samples; with size 0 it passes its input.
class delay_f : public ringbuffer_f
{
public:
    void setsize (long n);

    float process (float x) noexcept
    {
        if (buffer == nullptr)
            return x;
        buffer[index] = x;
        const float y = readBehind (size);
        advance();
        return y;
    }

    // process over a run (x and y apart).
    void processRun (const float* x, float* y, long m) noexcept
    {
        if (buffer == nullptr)
        {
            std::copy (x, x + m, y);
            return;
        }
        // What the line holds comes out first, then the run's own input, size
        // samples late. Of the run, the ring keeps what the last `capacity` pushes
        // would leave in it.
        const long held = std::min (m, size);
        peekRun (held, y);
        std::copy (x, x + (m - held), y + held);
        const long kept = std::min (m, capacity);
        index = (index + (m - kept)) & mask;
        pushRun (x + (m - kept), kept);
    }

    // That process over a run, with each sample's share: where both taps are at
    // least the run long, all they read was stored before it, so the taps are
    // read first and the run stored after.
    void processCrossfadeRun (const float* x, float* y, long from, long to, const float* shares, long m) noexcept
    {
        if (buffer == nullptr || from < m || to < m || m > maxRun)
        {
            for (long k = 0; k < m; ++k)
                y[k] = process (x[k], from, to, shares[k]);
            return;
        }
        float newer[maxRun];
        // Step k writes at index + k, then reads length positions behind it.
        auto read = [this, m] (long length, float* out) noexcept {
            forEachStretch (index - length, m, [out] (const float* ring, long k, long stretch) noexcept {
                std::copy (ring, ring + stretch, out + k);
            });
        };
        read (from, y);
        read (to, newer);
        for (long k = 0; k < m; ++k)
            y[k] = y[k] + shares[k] * (newer[k] - y[k]);
        pushRun (x, m);
    }

    // process reading a cross-fade from the tap at length `from` to the tap at `to`
    // (share 0 ... 1 of the latter), both inside the room.
    float process (float x, long from, long to, float share) noexcept
    {
        buffer[index] = x;
        const float older = readBehind (from);
        const float y = older + share * (readBehind (to) - older);
        advance();
        return y;
    }
};
} // namespace rvb
