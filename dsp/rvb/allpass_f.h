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
        const float o = buffer[index];
        const float w = x + feedback * o;
        const float y = o - feedback * w;
        buffer[index] = w;
        advance();
        return sanitize (y);
    }

private:
    float feedback = 0.0f;
};
} // namespace rvb
