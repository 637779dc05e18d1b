#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What the command line asked for.
struct RenderOptions
{
    enum class Mode { render, demo, impulse, list, help, version };

    Mode mode = Mode::render;
    bool listPresets = false, listParams = false; // with Mode::list; both may be asked for
    juce::String input, output;           // as typed; "-" is standard input or output
    juce::String preset;                  // name or index; empty keeps the state's or default
    juce::StringPairArray settings;       // parameter ID -> value text, in the order given
    juce::StringArray settingOrder;
    juce::StringPairArray automation;     // parameter ID -> SECONDS:VALUE points, checked later
    juce::StringArray automationOrder;
    juce::File stateFile;
    juce::String saveStateFile;           // as typed; empty when not asked for
    std::optional<double> tailSeconds;    // empty = auto (the plug-in's reported tail)
    static constexpr double longestTailSeconds = 600.0;
    double sampleRate = 48000.0;          // of --demo and --impulse
    int blockSize = 512;
    juce::String format;                  // wav, flac or aiff; empty until the output's kind is known
    juce::String bits = "24";
    bool quiet = false;
};

// Parses argv; on a mistake returns an error message and leaves `options` unusable.
juce::String parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options);

juce::String renderUsage();
