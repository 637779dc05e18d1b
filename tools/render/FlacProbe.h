#pragma once

#include <juce_core/juce_core.h>

// What a FLAC file really holds: it is decoded once before the render, because
// JUCE's reader turns a damaged or missing stretch into silence without a word.
struct FlacProbe
{
    bool isFlac = false;
    juce::int64 declaredFrames = 0; // from STREAMINFO; 0 when the encoder did not know
    juce::int64 decodedFrames = 0;  // decoded cleanly, from the start to the first fault
    bool damaged = false;           // a decoding error, or the stream ended early
};

FlacProbe probeFlac (const juce::File&);
