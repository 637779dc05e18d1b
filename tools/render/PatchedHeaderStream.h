#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <memory>

// A file as a reader sees it with some header bytes replaced: a crashed recorder
// leaves a RIFF size of 0, after which JUCE's WAV reader finds no chunks at all.
class PatchedHeaderStream : public juce::InputStream
{
public:
    PatchedHeaderStream (std::unique_ptr<juce::InputStream> source, juce::int64 patchAt, juce::MemoryBlock replacement)
        : in (std::move (source)), at (patchAt), bytes (std::move (replacement))
    {
    }

    juce::int64 getTotalLength() override { return in->getTotalLength(); }
    bool isExhausted() override { return in->isExhausted(); }
    juce::int64 getPosition() override { return in->getPosition(); }
    bool setPosition (juce::int64 position) override { return in->setPosition (position); }

    int read (void* destination, int maxBytes) override
    {
        const auto start = in->getPosition();
        const int got = in->read (destination, maxBytes);
        // Overlay the replaced bytes where this read covers them.
        const auto end = (juce::int64) bytes.getSize() + at;
        for (auto p = std::max (start, at); p < std::min (start + got, end); ++p)
            static_cast<char*> (destination)[p - start] = static_cast<const char*> (bytes.getData())[p - at];
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> in;
    juce::int64 at;
    juce::MemoryBlock bytes;
};
