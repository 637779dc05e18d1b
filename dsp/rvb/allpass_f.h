#pragma once

#include "ringbuffer_f.h"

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

    // process over a run, in place, in pieces no longer than the line (so that
    // each piece reads only what was stored before it) and than maxRun.
    void processRun (float* data, long m) noexcept
    {
        const float g = feedback;
        processRunWith (data, m, [g] (long) noexcept { return g; });
    }

    // The same with each sample's own feedback (a coefficient glide); the line
    // keeps the last one.
    void processRun (float* data, long m, const float* feedbacks) noexcept
    {
        processRunWith (data, m, [feedbacks] (long k) noexcept { return feedbacks[k]; });
        keepLast (feedbacks, m);
    }

private:
    template <typename FeedbackAt>
    void processRunWith (float* data, long m, FeedbackAt&& feedbackAt) noexcept
    {
        if (size < 1)
        {
            for (long k = 0; k < m; ++k)
            {
                feedback = feedbackAt (k);
                data[k] = process (data[k]);
            }
            return;
        }
        // In pieces no longer than the line: what it gives over a piece was
        // stored before it; then the piece is computed and stored.
        alignas (16) float stored[maxRun];
        for (long start = 0; start < m;)
        {
            const long piece = std::min ({ m - start, size, maxRun });
            float* x = data + start;
            peekRun (piece, stored);
            for (long k = 0; k < piece; ++k)
            {
                const float g = feedbackAt (start + k);
                const float o = stored[k];
                const float w = x[k] + g * o;
                x[k] = o - g * w;
                stored[k] = w;
            }
            pushRun (stored, piece);
            start += piece;
        }
    }

    void keepLast (const float* feedbacks, long m) noexcept
    {
        if (m > 0)
            feedback = feedbacks[m - 1];
    }

    float step (float x, float o) noexcept
    {
        const float w = x + feedback * o;
        const float y = o - feedback * w;
        buffer[index] = w;
        advance();
        return y;
    }

    float feedback = 0.0f;
};
} // namespace rvb
