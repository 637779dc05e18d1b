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
        if (size == 0)
            return x;
        const float y = buffer[index];
        buffer[index] = x;
        advance();
        return y;
    }
};
} // namespace rvb
