#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstddef>

namespace mv
{
// Requests that a parameter listener, running on any thread, leaves for the
// audio thread, which carries them out at the start of its next block. Each is a
// single atomic word: no lock, no allocation, nothing half-written.
class AudioThreadRequests
{
public:
    static constexpr int noPreset = INT_MIN;

    // A preset choice: start the reverb afresh (the old tail rings out) and, for a
    // valid index, load the engine's internal values of that row. Only the latest
    // request counts.
    void postPreset (int index) noexcept { preset.store (index, std::memory_order_release); }
    int takePreset() noexcept { return preset.exchange (noPreset, std::memory_order_acq_rel); }

    // A restore finished: fade the reverb out, clear it and land the restored
    // values at once.
    void postRestart() noexcept { restart.store (true, std::memory_order_release); }
    bool takeRestart() noexcept { return restart.exchange (false, std::memory_order_acq_rel); }

    // Odd while a state restore writes parameters: the audio thread then keeps
    // what it has, so no block sees half a restore.
    void beginRestore() noexcept { restoreEpoch.fetch_add (1, std::memory_order_acq_rel); }
    void endRestore() noexcept { restoreEpoch.fetch_add (1, std::memory_order_acq_rel); }
    unsigned readRestoreEpoch() const noexcept { return restoreEpoch.load (std::memory_order_acquire); }

    enum Cut { inputHiCut, inputLoCut, wetHiCut, wetLoCut, numCuts };

    // Any value: the filters take 20 Hz ... 20 kHz.
    void setCutoff (Cut cut, float hz) noexcept
    {
        cutoffs[(std::size_t) cut].store (hz < 20.0f ? 20.0f : (20000.0f < hz ? 20000.0f : hz), std::memory_order_relaxed);
    }
    float getCutoff (Cut cut) const noexcept { return cutoffs[(std::size_t) cut].load (std::memory_order_relaxed); }

private:
    std::atomic<int> preset { noPreset };
    std::atomic<bool> restart { false };
    std::atomic<unsigned> restoreEpoch { 0 };
    std::array<std::atomic<float>, numCuts> cutoffs { { { 20000.0f }, { 20.0f }, { 20000.0f }, { 20.0f } } };
};
} // namespace mv
