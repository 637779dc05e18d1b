#include "RenderOptions.h"

juce::String renderUsage()
{
    return "usage: morvane-render IN OUT [options]         render a file through Morvane\n"
           "       morvane-render --demo OUT [options]     render a short synthesised phrase\n"
           "       morvane-render --impulse OUT [options]  render the impulse response (wet only, 32-bit float WAV)\n"
           "       morvane-render [--list-presets] [--list-params]\n"
           "\n"
           "options (default in brackets):\n"
           "  --preset NAME|INDEX  factory preset by name or number, see --list-presets [the state's, else 0]\n"
           "  --set ID=VALUE       set a parameter in plain units, after the preset; repeatable [none]\n"
           "  --automate ID=SECONDS:VALUE[,SECONDS:VALUE...]\n"
           "                       move a parameter during the render, linearly between points, set once per\n"
           "                       block; it holds its preset or --set value before the first point; repeatable [none]\n"
           "  --state FILE         start from a saved state; an unreadable or foreign file is an error [none]\n"
           "  --save-state FILE    save the settings used, for a later --state [none]\n"
           "  --tail SECONDS|auto  silence rendered after the input so the reverb rings out, at most 600\n"
           "                       [auto: the plug-in's tail]\n"
           "  --block N            block size, 1 to 65536 [512]\n"
           "  --rate HZ            sample rate of --demo and --impulse, 8000 to 384000 [48000]\n"
           "  --format wav|flac|aiff  output format; must agree with the output's name [from the name, else wav]\n"
           "  --bits 16|24|32f     output sample format; 32f is WAV only [24; 32f for --impulse]\n"
           "  --quiet              print nothing on success [off]\n"
           "  --list-presets       list the factory presets\n"
           "  --list-params        list the parameters --set and --automate take, with ranges, defaults and units\n"
           "  --help               this text\n"
           "\n"
           "Input: WAV (8 to 32-bit, 32 and 64-bit float), AIFF or FLAC, mono or stereo, read and written block by\n"
           "block. A WAV or AIFF cut short is rendered as far as it goes, with a warning (a crashed recording is\n"
           "still worth hearing); an input that holds no audio is an error. Nothing is left behind on an error or\n"
           "an interruption.\n";
}

namespace
{
// The format an output's name asks for, or empty for a name that asks for none.
juce::String formatForExtension (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return "wav";
    if (extension == ".flac")
        return "flac";
    if (extension == ".aif" || extension == ".aiff")
        return "aiff";
    return {};
}
} // namespace

juce::String parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options)
{
    juce::StringArray positional;
    juce::String outputText, saveStateText; // as typed: a trailing slash names a folder
    bool bitsGiven = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        auto next = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        juce::String value;

        if (argument == "--help" || argument == "-h")
            options.mode = RenderOptions::Mode::help;
        else if (argument == "--list-presets" || argument == "--list-params")
        {
            options.mode = RenderOptions::Mode::list;
            (argument == "--list-presets" ? options.listPresets : options.listParams) = true;
        }
        else if (argument == "--quiet")
            options.quiet = true;
        else if (argument == "--demo" || argument == "--impulse")
        {
            if (! next (value))
                return argument + " needs an output file";
            options.mode = argument == "--demo" ? RenderOptions::Mode::demo : RenderOptions::Mode::impulse;
            outputText = value;
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--automate")
        {
            if (! next (value) || ! value.containsChar ('='))
                return "--automate needs ID=SECONDS:VALUE[,SECONDS:VALUE...]";
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            if (options.automationOrder.contains (id))
                return "--automate " + id + " is given twice: put all its points in one lane";
            options.automation.set (id, value.fromFirstOccurrenceOf ("=", false, false).trim());
            options.automationOrder.add (id);
        }
        else if (argument == "--rate")
        {
            if (! next (value) || ! value.containsOnly ("0123456789") || value.getIntValue() < 8000 || value.getIntValue() > 384000)
                return "--rate takes a sample rate from 8000 to 384000";
            options.sampleRate = value.getIntValue();
        }
        else if (argument == "--preset")
        {
            if (! next (options.preset))
                return "--preset needs a name or an index";
        }
        else if (argument == "--set")
        {
            if (! next (value) || ! value.containsChar ('='))
                return "--set needs ID=VALUE";
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            options.settings.set (id, value.fromFirstOccurrenceOf ("=", false, false).trim());
            options.settingOrder.addIfNotAlreadyThere (id);
        }
        else if (argument == "--state" || argument == "--save-state")
        {
            if (! next (value))
                return argument + " needs a file";
            (argument == "--state" ? options.stateFile : options.saveStateFile) = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            if (argument == "--save-state")
                saveStateText = value;
        }
        else if (argument == "--tail")
        {
            if (! next (value))
                return "--tail needs SECONDS or auto";
            if (value == "auto")
                options.tailSeconds.reset();
            else if (value.containsOnly ("0123456789.") && value.containsAnyOf ("0123456789"))
                options.tailSeconds = value.getDoubleValue();
            else
                return "--tail takes a number of seconds or auto, not '" + value + "'";
            if (options.tailSeconds.value_or (0.0) > RenderOptions::longestTailSeconds)
                return "--tail " + value + " is too long: at most " + juce::String ((int) RenderOptions::longestTailSeconds)
                       + " s";
        }
        else if (argument == "--block")
        {
            if (! next (value) || ! value.containsOnly ("0123456789") || value.getIntValue() < 1 || value.getIntValue() > 65536)
                return "--block takes a block size from 1 to 65536";
            options.blockSize = value.getIntValue();
        }
        else if (argument == "--format")
        {
            if (! next (value) || (value != "wav" && value != "flac" && value != "aiff"))
                return "--format takes wav, flac or aiff";
            options.format = value;
        }
        else if (argument == "--bits")
        {
            if (! next (value) || (value != "16" && value != "24" && value != "32f"))
                return "--bits takes 16, 24 or 32f";
            options.bits = value;
            bitsGiven = true;
        }
        else if (argument.startsWith ("--"))
            return "unknown option " + argument;
        else
            positional.add (argument);
    }

    if (options.mode == RenderOptions::Mode::render)
    {
        if (positional.size() != 2)
            return "need an input and an output file";
        options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
        outputText = positional[1];
        options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    }
    else if (! positional.isEmpty())
        return "unexpected argument " + positional[0];

    if (options.mode == RenderOptions::Mode::impulse)
    {
        // For convolution: full resolution, and a format every convolver reads.
        const auto named = formatForExtension (options.output);
        if ((named.isNotEmpty() && named != "wav") || (options.format.isNotEmpty() && options.format != "wav"))
            return "an impulse response is written as 32-bit float WAV: give the output a .wav name";
        if (bitsGiven && options.bits != "32f")
            return "an impulse response is written as 32-bit float WAV (--bits 32f)";
        options.bits = "32f";
    }

    if (options.mode == RenderOptions::Mode::render || options.mode == RenderOptions::Mode::demo
        || options.mode == RenderOptions::Mode::impulse)
    {
        // The format follows the output's name unless --format says otherwise; a
        // contradiction between the two is a mistake, not a choice.
        const auto named = formatForExtension (options.output);
        if (options.format.isEmpty())
            options.format = named.isNotEmpty() ? named : juce::String ("wav");
        else if (named.isNotEmpty() && named != options.format)
            return "the output " + options.output.getFileName() + " is named as " + named + " but --format says "
                   + options.format;
        if (options.format != "wav" && options.bits == "32f")
            return options.format.toUpperCase() + " holds 16 or 24 bits, not 32f";
        for (const auto& [file, given] : { std::pair { options.output, outputText },
                                           std::pair { options.saveStateFile, saveStateText } })
            if (given.isNotEmpty() && (file.isDirectory() || given.endsWithChar ('/')))
                return given + " is a folder: give a file name";
    }
    return {};
}
