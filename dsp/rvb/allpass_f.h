#pragma once

#include "ringbuffer_f.h"
#include "sanitize.h"

namespace rvb
{
// Schroeder all-pass section. The plate passes a negative feedback (-g).
class allpass_f : public ringbuffer_f
{
public:
    void setsize (long n);
    void setfeedback (float value) noexcept { feedback = value; }
    float getfeedback() const noexcept { return feedback; }

    float process (float x) noexcept
    {
        return step (x, readBehind (size));
    }

    // process with a fractional length inside the room (a length glide).
    float process (float x, float length) noexcept { return step (x, readBehindInterpolated (length)); }

private:
    float step (float x, float o) noexcept
    {
        const float w = x + feedback * o;
        const float y = o - feedback * w;
        buffer[index] = w;
        advance();
        return sanitize (y);
    }

    float feedback = 0.0f;
};
} // namespace rvb
