#pragma once

#include <cstdio>
#include <memory>
#include <new>

namespace rvb
{
// A zero-filled sample array. On failure it prints the owner's line on standard
// error and passes std::bad_alloc on, so the caller can leave its state untouched.
inline std::unique_ptr<float[]> allocateSamples (long count, const char* what, long reported)
{
    try
    {
        return std::unique_ptr<float[]> (new float[(size_t) count]());
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf (stderr, "%s(%ld) bad_alloc\n", what, reported);
        throw;
    }
}
} // namespace rvb
