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

    // process over a run (x and y apart), in pieces no longer than the line.
    void processRun (const float* x, float* y, long m) noexcept
    {
        if (buffer == nullptr)
        {
            std::copy (x, x + m, y);
            return;
        }
        if (size < 1)
        {
            pushRun (x, m);
            std::copy (x, x + m, y);
            return;
        }
        for (long start = 0; start < m;)
        {
            const long piece = std::min (m - start, size);
            peekRun (piece, y + start);
            pushRun (x + start, piece);
            start += piece;
        }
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
