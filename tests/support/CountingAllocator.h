#pragma once

// Replaces the global allocation functions of the executable that includes this
// header (in exactly one of its files) and counts every allocation and free made
// on a thread while it is armed. A loaded plug-in resolves them here too.
#include <atomic>
#include <cstdlib>
#include <new>

namespace counting
{
inline thread_local bool armed = false;
inline std::atomic<long> events { 0 };

inline void* allocate (std::size_t size)
{
    if (armed)
        events.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

inline void release (void* p) noexcept
{
    if (armed && p != nullptr)
        events.fetch_add (1);
    std::free (p);
}

// Counts from construction to destruction on this thread.
struct Scope
{
    Scope() { events = 0; armed = true; }
    ~Scope() { armed = false; }
    long count() const { return events.load(); }
};
} // namespace counting

void* operator new (std::size_t size) { return counting::allocate (size); }
void* operator new[] (std::size_t size) { return counting::allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return counting::allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return counting::allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { counting::release (p); }
void operator delete[] (void* p) noexcept { counting::release (p); }
void operator delete (void* p, std::size_t) noexcept { counting::release (p); }
void operator delete[] (void* p, std::size_t) noexcept { counting::release (p); }
