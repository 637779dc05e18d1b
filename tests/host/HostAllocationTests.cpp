// Counts heap allocations and frees made on the audio thread of a host while it
// runs the built bundle, by replacing the global allocation functions of the host
// executable (the loaded plug-in resolves them here too).
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <execinfo.h>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
std::atomic<long> events { 0 };

void* countedAllocation (std::size_t size)
{
    if (armed)
    {
        events.fetch_add (1);
        if (std::getenv ("TRACE_ALLOC") != nullptr && events.load() < 4)
        {
            armed = false;
            void* frames[16];
            backtrace_symbols_fd (frames, backtrace (frames, 16), 2);
            armed = true;
        }
    }
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void countedFree (void* p) noexcept
{
    if (armed && p != nullptr)
        events.fetch_add (1);
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocation (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocation (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }

// JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping per block
// (`const auto mapping = map[busIndex]` in juce_VST3Common.h), which allocates
// and frees one 8-byte vector: two events per block that only a patched JUCE
// avoids. Everything beyond that would be ours.
constexpr long wrapperEventsPerBlock = 2;

TEST (HostAllocation, BundleAllocatesNothingOfItsOwnUnderAutomation)
{
    auto plugin = hosted::load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    auto* size = hosted::findParameter (*plugin, "Space Size");
    auto* preDelay = hosted::findParameter (*plugin, "PreDelay");
    ASSERT_NE (size, nullptr);
    ASSERT_NE (preDelay, nullptr);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (4);
    constexpr int warmUp = 8, blocks = 400;
    long counted = 0;
    for (int b = 0; b < warmUp + blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);
        size->setValueNotifyingHost ((float) (b % 101) / 100.0f);
        preDelay->setValueNotifyingHost ((float) ((b * 37) % 251) / 250.0f);
        armed = true;
        events = 0;
        plugin->processBlock (block, midi);
        armed = false;
        if (b >= warmUp)
            counted += events.load();
    }
    EXPECT_EQ (counted, wrapperEventsPerBlock * blocks);
}
