#include "RenderOptions.h"

juce::String renderUsage()
{
    return "usage: morvane-render IN OUT [options]       render a file through Morvane\n"
           "       morvane-render --demo OUT [options]   render a short synthesised phrase\n"
           "       morvane-render [--list-presets] [--list-params]\n"
           "\n"
           "options (default in brackets):\n"
           "  --preset NAME|INDEX  factory preset by name or number, see --list-presets [the state's, else 0]\n"
           "  --set ID=VALUE       set a parameter in plain units, after the preset; repeatable [none]\n"
           "  --state FILE         start from a saved state; an unreadable or foreign file is an error [none]\n"
           "  --save-state FILE    save the settings used, for a later --state [none]\n"
           "  --tail SECONDS|auto  silence rendered after the input so the reverb rings out [auto: the plug-in's tail]\n"
           "  --block N            block size, 1 to 65536 [512]\n"
           "  --format wav|flac|aiff  output format; must agree with the output's name [from the name, else wav]\n"
           "  --bits 16|24|32f     output sample format; 32f is WAV only [24]\n"
           "  --quiet              print nothing on success [off]\n"
           "  --list-presets       list the factory presets\n"
           "  --list-params        list the parameters --set takes, with ranges, defaults and units\n"
           "  --help               this text\n";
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
        else if (argument == "--demo")
        {
            if (! next (value))
                return "--demo needs an output file";
            options.mode = RenderOptions::Mode::demo;
            outputText = value;
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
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
            else if (value.containsOnly ("0123456789.") && value.isNotEmpty())
                options.tailSeconds = value.getDoubleValue();
            else
                return "--tail takes a number of seconds or auto, not '" + value + "'";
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

    if (options.mode == RenderOptions::Mode::render || options.mode == RenderOptions::Mode::demo)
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
