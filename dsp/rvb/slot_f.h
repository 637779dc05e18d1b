#pragma once

namespace rvb
{
// A small multichannel sample buffer whose channels start on 32-byte boundaries.
class slot_f
{
public:
    slot_f() = default;
    slot_f (const slot_f&) = delete;
    slot_f& operator= (const slot_f&) = delete;
    virtual ~slot_f();

    // Throws std::bad_alloc (after a line on standard error) and leaves the slot
    // empty when memory runs out.
    void alloc (long frames, long channels);
    void mute() noexcept;

    float* left = nullptr;
    float* right = nullptr;
    long frames = 0;
    long channels = 0;
    float** data = nullptr;

private:
    void release() noexcept;
};
} // namespace rvb
