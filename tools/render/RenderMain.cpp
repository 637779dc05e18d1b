// morvane-render: runs audio files through the Morvane processor, without a host.
#include "ParameterIds.h"
#include "PartialFiles.h"
#include "PluginProcessor.h"
#include "RenderJob.h"

#include <csignal>
#include <unistd.h>

namespace
{
int fail (const juce::String& message, int code = 1)
{
    std::fprintf (stderr, "morvane-render: %s\n", message.toRawUTF8());
    return code;
}

// The demo is scaled to its peak, so it is rendered whole (a few seconds) first.
juce::String renderDemo (MorvaneAudioProcessor& processor, const RenderOptions& options,
                         const std::vector<AutomationLane>& lanes, juce::int64 tailFrames, render::OutputFile& output)
{
    auto source = render::bufferSource (render::demoPhrase (options.sampleRate), options.sampleRate);
    juce::AudioBuffer<float> whole (2, (int) (source->length() + tailFrames));
    int at = 0;
    auto error = render::process (processor, *source, tailFrames, options.blockSize, lanes,
                                  [&] (const juce::AudioBuffer<float>& block) {
                                      for (int c = 0; c < 2; ++c)
                                          whole.copyFrom (c, at, block, c, 0, block.getNumSamples());
                                      at += block.getNumSamples();
                                      return juce::String();
                                  },
                                  false);
    if (error.isNotEmpty())
        return error;
    render::setPeakLevel (whole, -3.0f);
    return output.write (whole);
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
        case RenderOptions::Mode::impulse:
            break;
    }

    std::vector<AutomationLane> lanes;
    if (const auto error = render::configure (processor, options, lanes); error.isNotEmpty())
        return fail (error);
    // An impulse response is the reverb alone, whatever the settings' mix.
    if (options.mode == RenderOptions::Mode::impulse)
        if (auto* mix = processor.apvts.getParameter (mv::ids::mix))
            mix->setValueNotifyingHost (1.0f);

    std::unique_ptr<render::Source> source;
    if (options.mode == RenderOptions::Mode::render)
    {
        juce::String error, warning;
        source = render::openInput (options.input, error, warning);
        if (source == nullptr)
            return fail (error);
        if (warning.isNotEmpty())
            std::fprintf (stderr, "morvane-render: warning: %s\n", warning.toRawUTF8());
    }
    else if (options.mode == RenderOptions::Mode::impulse)
        source = render::bufferSource (render::unitImpulse(), options.sampleRate);
    const double sampleRate = source != nullptr ? source->sampleRate() : options.sampleRate;

    // Interrupted or not, no temporary file stays behind.
    partial_files::removeOnSignal();
    std::signal (SIGXFSZ, SIG_IGN); // a file-size limit then fails the write with its reason
    render::StateFile stateFile;
    if (options.saveStateFile != juce::File())
        if (const auto error = stateFile.open (options.saveStateFile); error.isNotEmpty())
            return fail (error);
    render::OutputFile output;
    if (const auto error = output.open (options.output, options.format, options.bits, sampleRate); error.isNotEmpty())
        return fail (error);

    const double tailSeconds = options.tailSeconds.value_or (processor.getTailLengthSeconds());
    auto tailFrames = (juce::int64) std::ceil (tailSeconds * sampleRate);
    // The impulse response is as long as the tail: the impulse is its first sample.
    if (options.mode == RenderOptions::Mode::impulse)
        tailFrames = std::max<juce::int64> (0, tailFrames - 1);
    juce::String error;
    if (options.mode == RenderOptions::Mode::demo)
        error = renderDemo (processor, options, lanes, tailFrames, output);
    else
    {
        const double totalSeconds = (double) (source->length() + tailFrames) / sampleRate;
        const bool showProgress = ! options.quiet && isatty (STDERR_FILENO) && totalSeconds > 5.0;
        error = render::process (processor, *source, tailFrames, options.blockSize, lanes,
                                 [&] (const juce::AudioBuffer<float>& block) { return output.write (block); }, showProgress);
    }
    if (error.isEmpty())
        error = output.finish();
    if (error.isEmpty() && options.saveStateFile != juce::File())
        error = stateFile.finish (processor);
    if (error.isNotEmpty())
        return fail (error);

    if (! options.quiet)
    {
        if (options.mode == RenderOptions::Mode::impulse)
            std::printf ("%s (%lld samples at %g Hz)\n", options.output.getFullPathName().toRawUTF8(),
                         (long long) (source->length() + tailFrames), sampleRate);
        else
            std::printf ("%s\n", options.output.getFullPathName().toRawUTF8());
    }
    return 0;
}
