/*
 * Turns the words of the command line into a RenderOptions and holds the help text.
 * parseRenderOptions goes through the words once, left to right, storing or refusing each option's
 * value as it meets it; checks that involve several options wait until after that loop, because
 * options may come in any order. Preset names, parameter values and automation points stay as
 * text, not yet matched to the plate. A mistake ends the parse at once with its message, and an
 * empty string means success.
 */
#include "RenderOptions.h"

#include "StrictNumbers.h"

#include <utility>

// The ranges and defaults are spelled out by hand here, while the parser below and the
// initialisers of RenderOptions hold the ones that act (block 1 to 65536, rate 8000 to 384000,
// tail up to 600). A change to one has to be made in the other too.
juce::String renderUsage()
{
    return "usage: morvane-render IN OUT [options]         render a file through Morvane\n"
           "       morvane-render --demo OUT [options]     render a short synthesised phrase\n"
           "       morvane-render --impulse OUT [options]  render the impulse response (wet only, 32-bit float WAV)\n"
           "       morvane-render [--list-presets] [--list-params]\n"
           "       morvane-render --version | --help\n"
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
           "                       [auto: the plug-in's tail, the longest the settings reach while the input\n"
           "                       plays, automation included]\n"
           "  --block N            block size, 1 to 65536 [512]\n"
           "  --rate HZ            sample rate of --demo and --impulse, 8000 to 384000 [48000]; a file renders at\n"
           "                       its own rate (8000 to 768000 Hz)\n"
           "  --format wav|flac|aiff  output format; must agree with the output's name [from the name]\n"
           "  --bits 16|24|32f     output sample format; 32f is WAV only [24; 32f for --impulse]\n"
           "  -q, --quiet          print nothing on success but warnings [off]\n"
           "  --list-presets       list the factory presets\n"
           "  --list-params        list the parameters --set and --automate take, with ranges, defaults and units\n"
           "  --version            the version\n"
           "  -h, --help           this text\n"
           "  --                   the words after it are file names, even those that start with '-'\n"
           "\n"
           "Input: WAV or RF64 (8, 16, 24 or 32-bit integer, 32 and 64-bit float), AIFF or FLAC, mono or stereo, told\n"
           "apart by their content, not their names; '-' reads standard input, and a pipe or a process substitution\n"
           "is read too. Files are read and written block by block. A file whose header promises more than it holds,\n"
           "one whose header gives no length (a crashed recording is still worth hearing) and a FLAC that is damaged\n"
           "or cut short are rendered as far as they go, with a warning; an input that holds no audio is an error.\n"
           "NaN or infinite input samples are rendered as silence, samples beyond +60 dBFS are clipped to it, each\n"
           "with a warning.\n"
           "\n"
           "Output: the name says the format (.wav, .flac, .aif, .aiff) unless --format does; any other name needs\n"
           "--format. An existing file is replaced only when the render and --save-state have both succeeded,\n"
           "keeping its permissions, owner, group and extended attributes (one with other hard links is rewritten in\n"
           "place); a symbolic link is written through to its file. A pipe, a character device or '-' (standard\n"
           "output) gets WAV streamed with its length marked unknown; standard output onto a file gets a finished\n"
           "header. Standard output must not be a terminal. The output and --save-state must not be the input, nor\n"
           "each other. Integer samples beyond full scale are clipped, and counted in a warning. Nothing is left\n"
           "behind on an error or an interruption.\n"
           "\n"
           "Numbers take C's decimal syntax (2.5, .5, 1.69e-05), read whole.\n"
           "\n"
           "Exit status: 0 done; 1 the render failed (unreadable input, a write that failed, a signal, no memory); 2 a\n"
           "mistake in the command (unknown option, preset or parameter, a bad value, an output that would overwrite\n"
           "the input, a closed standard input or output that '-' names, a terminal as output).\n";
}

namespace
{
// The format an output's name asks for ("wav", "flac", "aiff"), or empty.
juce::String formatForName (const juce::String& name)
{
    // Nothing is opened: the name is only cut at its last dot. The unchecked constructor is used
    // because the output is still as typed and often relative, which JUCE's plain File constructor
    // asserts against. Lower-casing lets Take.WAV count as wav.
    const auto extension = juce::File::createFileWithoutCheckingPath (name).getFileExtension().toLowerCase();
    if (extension == ".wav")
        return "wav";
    if (extension == ".flac")
        return "flac";
    if (extension == ".aif" || extension == ".aiff")
        return "aiff";
    // Empty is an answer, not an error: '-' and names without a known extension end here. run()
    // then gives a stream WAV and asks for --format on anything else.
    return {};
}
} // namespace

// Expects a freshly made RenderOptions: settings and lanes are added to what it already holds, and
// the mode stays as it was unless an option changes it. When several mode options are given the
// last one stands, and the words after --help or --version are still checked.
juce::String parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options)
{
    juce::StringArray positional;
    // The stored values cannot show whether an option was typed, as an explicit --bits 24 or
    // --rate 48000 equals the default. These flags tell the two apart for the checks after the
    // loop.
    bool bitsGiven = false, rateGiven = false, optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // After "--" every word is a file name, even one that starts with '-'.
        if (optionsEnded || argument == "--")
        {
            // exchange returns the flag's old value, so the first "--" only raises it and every
            // later word is kept. With "-- -- out.wav" the second "--" becomes the input name and
            // out.wav the output.
            if (std::exchange (optionsEnded, true))
                positional.add (argument);
            continue;
        }
        // Takes the following word as the option's value, whatever it looks like: "--preset
        // --quiet" asks for a preset called "--quiet". It moves i, so the loop does not see that
        // word again; argument still refers to the option itself, which the messages rely on. At
        // the end of the line it returns false and leaves value untouched, so callers test it
        // before they look at value.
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
        else if (argument == "--version")
            options.mode = RenderOptions::Mode::version;
        else if (argument == "--list-presets" || argument == "--list-params")
        {
            options.mode = RenderOptions::Mode::list;
            (argument == "--list-presets" ? options.listPresets : options.listParams) = true;
        }
        else if (argument == "--quiet" || argument == "-q")
            options.quiet = true;
        else if (argument == "--demo" || argument == "--impulse")
        {
            // The output is this option's own value rather than a positional word, so '-' works
            // here too, and any positional word left over in these modes is refused after the
            // loop.
            if (! next (value) || value.isEmpty())
                return argument + " needs an output file";
            options.mode = argument == "--demo" ? RenderOptions::Mode::demo : RenderOptions::Mode::impulse;
            options.output = value;
        }
        else if (argument == "--automate")
        {
            if (! next (value) || ! value.containsChar ('='))
                return "--automate needs ID=SECONDS:VALUE[,SECONDS:VALUE...]";
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            // A second lane would silently replace the points of the first in the pair array, so
            // it is refused. --set differs: there the later value wins.
            if (options.automationOrder.contains (id))
                return "--automate " + id + " is given twice: put all its points in one lane";
            options.automation.set (id, value.fromFirstOccurrenceOf ("=", false, false).trim());
            options.automationOrder.add (id);
        }
        else if (argument == "--rate")
        {
            // A missing value and one that is refused both become an empty optional, so one
            // message serves for both.
            const auto rate = next (value) ? strict::whole (value, 8000, 384000) : std::nullopt;
            if (! rate)
                return "--rate takes a sample rate from 8000 to 384000";
            options.sampleRate = (double) *rate;
            // Whether a rate is allowed depends on the mode, which may come later, as in "--rate
            // 44100 --demo out.wav". It is only noted here and judged after the loop.
            rateGiven = true;
        }
        else if (argument == "--preset")
        {
            // An empty preset means that none was asked for, so a blank one must be stopped here
            // or it would pass as the default.
            if (! next (options.preset) || options.preset.trim().isEmpty())
                return "--preset needs a name or an index";
        }
        else if (argument == "--set")
        {
            if (! next (value) || ! value.containsChar ('='))
                return "--set needs ID=VALUE";
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            // Repeating an ID replaces its value but keeps its first place in the order: a=1, b=2,
            // a=3 ends as a=3 with the order a, b. The split is at the first '=', so any further
            // one stays in the value.
            options.settings.set (id, value.fromFirstOccurrenceOf ("=", false, false).trim());
            options.settingOrder.addIfNotAlreadyThere (id);
        }
        else if (argument == "--state" || argument == "--save-state")
        {
            if (! next (value) || value.isEmpty())
                return argument + " needs a file";
            // The state file is resolved against the working directory now, an absolute path
            // staying as it is. The --save-state name is kept as typed because
            // resolveDestination() takes it in that form, like the output's.
            if (argument == "--state")
                options.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            else
                options.saveStateFile = value;
        }
        else if (argument == "--tail")
        {
            if (! next (value))
                return "--tail needs SECONDS or auto";
            // For "auto" this result is not used. The word also clears an earlier number, so
            // "--tail 4 --tail auto" ends as auto.
            const auto seconds = strict::decimal (value);
            if (value == "auto")
                options.tailSeconds.reset();
            else if (seconds && *seconds >= 0.0)
                options.tailSeconds = *seconds;
            else
                return "--tail takes a number of seconds or auto, not '" + value + "'";
            // An empty value is auto and counts as 0 here, so it passes. Exactly 600 is accepted,
            // 600.5 is not.
            if (options.tailSeconds.value_or (0.0) > RenderOptions::longestTailSeconds)
                return "--tail " + value + " is too long: at most " + juce::String ((int) RenderOptions::longestTailSeconds)
                       + " s";
        }
        else if (argument == "--block")
        {
            const auto block = next (value) ? strict::whole (value, 1, 65536) : std::nullopt;
            if (! block)
                return "--block takes a block size from 1 to 65536";
            options.blockSize = (int) *block;
        }
        else if (argument == "--format")
        {
            // Matched exactly, so "WAV" is refused here although a name ending in .WAV is
            // understood.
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
        else if (argument.startsWithChar ('-') && argument != "-")
            return "unknown option " + argument;
        else
            positional.add (argument);
    }

    // No option selects render mode, so a command line without any words also ends up here and is
    // told what it needs.
    if (options.mode == RenderOptions::Mode::render)
    {
        if (positional.size() != 2 || positional[0].isEmpty() || positional[1].isEmpty())
            return "need an input and an output file ('-' for standard input or output)";
        options.input = positional[0];
        options.output = positional[1];
        if (rateGiven)
            return "--rate sets the rate of --demo and --impulse; a file renders at its own rate (resample it first)";
    }
    else if (! positional.isEmpty())
        return "unexpected argument " + positional[0];

    // For the list, help and version modes the output is normally empty, which gives an empty
    // format, and neither block below applies to them.
    const auto named = formatForName (options.output);
    if (options.mode == RenderOptions::Mode::impulse)
    {
        // For convolution: full resolution, and a format every convolver reads.
        if ((named.isNotEmpty() && named != "wav") || (options.format.isNotEmpty() && options.format != "wav"))
            return "an impulse response is written as 32-bit float WAV: give the output a .wav name";
        // Only a depth that was typed can be a contradiction: "--impulse ir.wav --bits 16" is
        // refused, while the untouched default of 24 is replaced just below.
        if (bitsGiven && options.bits != "32f")
            return "an impulse response is written as 32-bit float WAV (--bits 32f)";
        options.bits = "32f";
    }

    // Both .aif and .aiff come back as aiff, so out.aif agrees with --format aiff. A name such as
    // out.raw says nothing and takes whatever --format gives.
    if (options.mode == RenderOptions::Mode::render || options.mode == RenderOptions::Mode::demo
        || options.mode == RenderOptions::Mode::impulse)
    {
        // The format follows the output's name unless --format says otherwise; a
        // contradiction between the two is a mistake, not a choice. A name that
        // says nothing is settled once we know what the output is.
        if (options.format.isEmpty())
            options.format = named;
        else if (named.isNotEmpty() && named != options.format)
            return "the output " + options.output + " is named as " + named + " but --format says " + options.format;
        // Checked once the name has had its say, so "in.wav out.flac --bits 32f" is caught without
        // --format. A format still empty passes, because the only one run() fills in by itself is
        // WAV, which can hold 32f.
        if (options.format.isNotEmpty() && options.format != "wav" && options.bits == "32f")
            return options.format.toUpperCase() + " holds 16 or 24 bits, not 32f";
    }
    return {};
}
