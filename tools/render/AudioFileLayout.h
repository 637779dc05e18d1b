#pragma once

#include <juce_core/juce_core.h>

// Where an uncompressed WAV (RIFF or RF64) or AIFF file keeps its samples, read from its chunks:
// enough to tell a file cut short from a whole one, and to read sample formats
// JUCE's readers do not take (64-bit float WAV).
struct AudioFileLayout
{
    bool parsed = false; // a WAV or AIFF whose format and sample chunks were found
    bool isWav = false;
    bool isFloat = false;
    int formatTag = 0;   // WAV: 1 PCM, 3 float, 6 A-law, 7 mu-law, ...
    int channels = 0;
    int bitsPerSample = 0;
    double sampleRate = 0.0;
    juce::int64 dataStart = 0;
    juce::int64 declaredFrames = 0; // what the header says
    bool lengthUnknown = false;     // the header says "unknown" (0xFFFFFFFF, as written to a pipe)
    juce::int64 presentFrames = 0;  // what the file holds
    bool dataBeforeFormat = false;  // a WAV whose samples come before the chunk that describes them
    juce::int64 containerSize = 0;  // what the RIFF or FORM header says the file holds after it

    int frameBytes() const noexcept { return channels * bitsPerSample / 8; }
};

AudioFileLayout inspectAudioFile (const juce::File&);
