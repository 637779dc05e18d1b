#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__AVX2__)
 #include <immintrin.h>
#elif defined(__SSE2__)
 #include <emmintrin.h>
#endif

// Decides when the whole chain may stop computing: only after the input has been
// digital silence and the reverb's output below silenceLevel for longer than any
// sound can stay hidden inside it (every delay line of the plate passes its
// content on to the outputs well within that), so a tail is never cut short; or
// straight after preparation, when every state is known to be empty. Any
// non-zero input sample wakes it at once.
//
// A decaying tank never quite reaches exact zeros: its arithmetic settles into a
// limit cycle near the smallest normal float (about 1e-37, some -740 dBFS), so
// "silent" is a level far below anything a 32-bit float mix can carry to an ear.
class IdleGate
{
public:
    static constexpr double quietSecondsBeforeSleep = 2.0;
    static constexpr float silenceLevel = 1.0e-12f; // -240 dBFS

    // Every stage has just been cleared: nothing can ring.
    void prepare (double sampleRate) noexcept
    {
        samplesBeforeSleep = (long long) (quietSecondsBeforeSleep * sampleRate);
        quietSamples = samplesBeforeSleep;
        asleep = true;
    }

    bool isAsleep() const noexcept { return asleep; }

    void wake() noexcept
    {
        asleep = false;
        quietSamples = 0;
    }

    // After a computed block: were the input digital silence and the outputs silent?
    // Returns true when the chain has just fallen asleep (the caller then clears
    // what is left in the reverb, so that it wakes from exact silence).
    bool noteBlock (bool silent, int numSamples) noexcept
    {
        quietSamples = silent ? quietSamples + numSamples : 0;
        const bool wasAsleep = asleep;
        asleep = quietSamples >= samplesBeforeSleep;
        return asleep && ! wasAsleep;
    }

    // Every sample +0 or -0: no bit but the sign set anywhere (the test an idle
    // chain runs on every block, so it is the cheapest one there is).
    static bool isDigitalSilence (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        return forEachStretch (buffer, numSamples, [] (const float* samples, int start, int end) noexcept {
            std::uint32_t bits = 0;
            int i = start;
#if defined(__AVX2__)
            // Thirty-two samples a step in the AVX2 build.
            __m256i wide = _mm256_setzero_si256();
            for (; i + 32 <= end; i += 32)
                wide = _mm256_or_si256 (_mm256_or_si256 (_mm256_or_si256 (wide, load256 (samples + i)), load256 (samples + i + 8)),
                                        _mm256_or_si256 (load256 (samples + i + 16), load256 (samples + i + 24)));
            const __m128i any = _mm_or_si128 (_mm256_castsi256_si128 (wide), _mm256_extracti128_si256 (wide, 1));
            alignas (16) std::uint32_t words[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (words), any);
            bits = words[0] | words[1] | words[2] | words[3];
#elif defined(__SSE2__)
            // Sixteen samples a step: the idle chain's whole cost is this loop. From
            // the first sample on a 16-byte boundary, so that each load is part of
            // its OR.
            for (; i < end && (reinterpret_cast<std::uintptr_t> (samples + i) & 15) != 0; ++i)
                bits |= bitsOf (samples[i]);
            __m128i any = _mm_setzero_si128();
            for (; i + 16 <= end; i += 16)
                any = _mm_or_si128 (_mm_or_si128 (_mm_or_si128 (any, load (samples + i)), load (samples + i + 4)),
                                    _mm_or_si128 (load (samples + i + 8), load (samples + i + 12)));
            alignas (16) std::uint32_t words[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (words), any);
            bits |= words[0] | words[1] | words[2] | words[3];
#endif
            for (; i < end; ++i)
                bits |= bitsOf (samples[i]);
            return (bits & 0x7fffffffu) == 0;
        });
    }

    static bool isSilent (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        return isBelow (buffer, numSamples, silenceLevel);
    }

private:
#if defined(__AVX2__)
    static __m256i load256 (const float* samples) noexcept
    {
        return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (samples));
    }
#elif defined(__SSE2__)
    static __m128i load (const float* alignedSamples) noexcept
    {
        return _mm_load_si128 (reinterpret_cast<const __m128i*> (alignedSamples));
    }
#endif

    static std::uint32_t bitsOf (float sample) noexcept
    {
        std::uint32_t word;
        std::memcpy (&word, &sample, sizeof word);
        return word;
    }

    static bool isBelow (const juce::AudioBuffer<float>& buffer, int numSamples, float level) noexcept
    {
        return forEachStretch (buffer, numSamples, [level] (const float* samples, int start, int end) noexcept {
            int above = 0;
            for (int i = start; i < end; ++i)
                above += ! (std::abs (samples[i]) <= level); // NaN fails every comparison
            return above == 0;
        });
    }

    // Whether `quiet` holds for every stretch of every channel: stretches tested
    // without a branch per sample (loops the compiler runs four samples at a
    // time), the answer taken after each.
    template <typename Quiet>
    static bool forEachStretch (const juce::AudioBuffer<float>& buffer, int numSamples, Quiet&& quiet) noexcept
    {
        constexpr int stretch = 256;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int start = 0; start < numSamples; start += stretch)
                if (! quiet (buffer.getReadPointer (c), start, std::min (numSamples, start + stretch)))
                    return false;
        return true;
    }

    long long samplesBeforeSleep = 96000;
    long long quietSamples = 0;
    bool asleep = false;
};
