// morvane-render: runs audio files through the Morvane processor, without a host.
#include "PluginProcessor.h"
#include "RenderJob.h"

#include <unistd.h>

namespace
{
int fail (const juce::String& message, int code = 1)
{
    std::fprintf (stderr, "morvane-render: %s\n", message.toRawUTF8());
    return code;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    if (const auto error = parseRenderOptions (arguments, options); error.isNotEmpty())
        return fail (error + "\n(morvane-render --help lists every option)", 2);

    juce::ScopedJuceInitialiser_GUI juce;
    MorvaneAudioProcessor processor;

    switch (options.mode)
    {
        case RenderOptions::Mode::help:
            std::printf ("%s", renderUsage().toRawUTF8());
            return 0;
        case RenderOptions::Mode::list:
            if (options.listPresets)
                std::printf ("%s", render::presetList().toRawUTF8());
            if (options.listPresets && options.listParams)
                std::printf ("\n");
            if (options.listParams)
                std::printf ("%s", render::parameterList (processor).toRawUTF8());
            return 0;
        case RenderOptions::Mode::render:
        case RenderOptions::Mode::demo:
            break;
    }

    if (const auto error = render::configure (processor, options); error.isNotEmpty())
        return fail (error);

    juce::AudioBuffer<float> input;
    double sampleRate = 48000.0;
    if (options.mode == RenderOptions::Mode::demo)
        input = render::demoPhrase (sampleRate);
    else if (const auto error = render::readInput (options.input, input, sampleRate); error.isNotEmpty())
        return fail (error);

    const double tail = options.tailSeconds.value_or (processor.getTailLengthSeconds());
    const double totalSeconds = input.getNumSamples() / sampleRate + tail;
    const bool showProgress = ! options.quiet && isatty (STDERR_FILENO) && totalSeconds > 5.0;
    auto output = render::process (processor, input, sampleRate, tail, options.blockSize, showProgress);
    if (options.mode == RenderOptions::Mode::demo)
        render::setPeakLevel (output, -3.0f);

    if (const auto error = render::writeOutput (output, sampleRate, options); error.isNotEmpty())
        return fail (error);
    if (options.saveStateFile != juce::File())
        if (const auto error = render::saveState (processor, options.saveStateFile); error.isNotEmpty())
            return fail (error);

    if (! options.quiet)
        std::printf ("%s\n", options.output.getFullPathName().toRawUTF8());
    return 0;
}
