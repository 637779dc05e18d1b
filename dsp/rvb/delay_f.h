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
