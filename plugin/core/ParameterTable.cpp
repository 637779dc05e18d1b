/*
 * Holds the one table of parameter descriptions and derives from it the lookup by ID, the
 * conversion ranges and the choice names. The table is built on the first call to parameterTable
 * and is const from then on, so pointers to its rows, such as those HeadlessMorvane keeps, stay
 * valid until the program exits. Row order is the host order, and HeadlessMorvane's parameter
 * vector follows it.
 */
#include "ParameterTable.h"

#include "ParameterIds.h"
#include "PresetNames.h"

namespace mv
{
namespace
{
using U = ValueUnit;

// The number of names has to agree with the Page row below, which gives 2 entries and an end of 1.
constexpr std::string_view pageNames[] = { "Front", "Advanced" };

// All float ranges are linear. The names tell every lane apart in a host's list
// (the editor's captions can be shorter: its page headings say which damping pair
// a knob belongs to). The unit is part of each value's text, so no parameter
// carries a separate label. Engine values a preset sets are hidden (meta)
// parameters with placeholder names.
juce::Array<ParameterInfo> makeTable()
{
    auto plain = [] (const char* id, const char* name, float start, float end, float defaultValue, U unit) {
        // The fields are filled by position; the last two are meta and automatable, so swapping
        // them would hide a sound control from automation without any compile error.
        return ParameterInfo { id, name, start, end, defaultValue, unit, false, true };
    };
    auto internal = [] (const char* id, const char* name, float start, float end, float defaultValue) {
        return ParameterInfo { id, name, start, end, defaultValue, U::plain, true, false };
    };
    // Moving a row changes the parameter order that hosts see. The algorithm choice is the only
    // row that is both meta and automatable: it sets other parameters through its preset, yet can
    // have a lane of its own.
    return {
        ParameterInfo { ids::verbAlgo, "Algorithm", 0.0f, (float) numPlatePresets - 1.0f, 0.0f, U::plain, true, true,
                        platePresetNames.data(), numPlatePresets },
        plain (ids::focusStrength, "Focus Strength", 0.0f, 100.0f, 0.0f, U::percent),
        plain (ids::focusRecovery, "Focus Recovery", 10.0f, 1200.0f, 150.0f, U::milliseconds),
        plain (ids::preDelay, "PreDelay", 0.0f, 250.0f, 0.0f, U::milliseconds),
        plain (ids::decay, "Decay", 0.1f, 12.0f, 1.5f, U::seconds),
        plain (ids::diffusion, "Diffuse", 0.0f, 100.0f, 60.0f, U::percent),
        plain (ids::colorAir, "Air", 0.0f, 100.0f, 0.0f, U::percent),
        plain (ids::colorWarmth, "Warmth", 0.0f, 100.0f, 0.0f, U::percent),
        plain (ids::roomSize, "Space Size", 0.0f, 100.0f, 50.0f, U::percent),
        plain (ids::width, "Space Width", 0.0f, 100.0f, 100.0f, U::percent),
        plain (ids::dampingHiFreq, "Hi Damp Freq", 1000.0f, 20000.0f, 6000.0f, U::hertz),
        plain (ids::dampingHiMult, "Hi Damp Mult", 0.0f, 1.0f, 0.5f, U::multiplier),
        plain (ids::dampingLoFreq, "Lo Damp Freq", 20.0f, 1000.0f, 200.0f, U::hertz),
        plain (ids::dampingLoMult, "Lo Damp Mult", 0.0f, 1.0f, 0.3f, U::multiplier),
        plain (ids::modRate, "Mod Rate", 0.02f, 5.0f, 0.2f, U::hertz),
        plain (ids::modDepth, "Mod Depth", 0.0f, 100.0f, 40.0f, U::percent),
        plain (ids::eqHiCut, "EQ Hi-Cut", 1000.0f, 20000.0f, 12000.0f, U::hertz),
        plain (ids::eqLoCut, "EQ Lo-Cut", 20.0f, 1000.0f, 100.0f, U::hertz),
        plain (ids::earlySend, "ER Send", 0.0f, 1.0f, 0.7f, U::multiplier),
        plain (ids::earlyLvl, "ER Lvl", 0.0f, 1.0f, 0.7f, U::multiplier),
        plain (ids::lateLvl, "Late Lvl", 0.0f, 1.0f, 0.9f, U::multiplier),
        plain (ids::inHiCut, "In Hi-Cut", 1000.0f, 20000.0f, 20000.0f, U::hertz),
        plain (ids::inLoCut, "In Lo-Cut", 20.0f, 1000.0f, 20.0f, U::hertz),
        plain (ids::inputGain, "IN", -24.0f, 24.0f, 0.0f, U::decibels),
        plain (ids::mix, "MIX", 0.0f, 100.0f, 100.0f, U::percent),
        plain (ids::outputGain, "OUT", -24.0f, 24.0f, 0.0f, U::decibels),
        ParameterInfo { ids::pageNum, "Page", 0.0f, 1.0f, 0.0f, U::plain, true, false, pageNames, 2 },
        internal (ids::inDamp, "_i_0001", 0.0f, 1.0f, 1.0f),
        internal (ids::tankDamp, "_i_0002", 0.0f, 1.0f, 1.0f),
        internal (ids::outDamp, "_i_0003", 0.0f, 1.0f, 1.0f),
        internal (ids::dcCut, "_i_0004", 5.0f, 200.0f, 5.0f),
        internal (ids::spinDiff, "_i_0005", 0.0f, 0.5f, 0.1f),
        internal (ids::spinLim, "_i_0006", 0.0f, 10.0f, 2.5f),
        internal (ids::wander, "_i_0007", 0.0f, 1.0f, 0.0f),
    };
}
} // namespace

const juce::Array<ParameterInfo>& parameterTable()
{
    // A function-local static is initialised once, even if several threads make the first call
    // together.
    static const juce::Array<ParameterInfo> table = makeTable();
    return table;
}

const ParameterInfo* findParameterInfo (juce::StringRef id) noexcept
{
    // A linear search comparing text, not pointers, so an ID read from a saved state matches too.
    // Callers must be ready for null when no row has the ID.
    for (const auto& info : parameterTable())
        if (id == juce::StringRef (info.id))
            return &info;
    return nullptr;
}

juce::NormalisableRange<float> rangeOf (const ParameterInfo& info)
{
    // Without an interval, snapping such a range only clamps to its ends.
    if (! info.isChoice())
        return { info.start, info.end };
    // As the framework's choice parameter maps its entries.
    juce::NormalisableRange<float> range { info.start, info.end,
                                           [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
                                           [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
                                           [] (float start, float end, float v) {
                                               // Limited first, then rounded to a whole entry. With
                                               // five entries (end 4), a normalised 0.6 becomes 2.4
                                               // and snaps to 2, which converts back to 0.5. The
                                               // conversion to normalised divides by end, so a
                                               // choice needs at least two entries.
                                               return (float) juce::roundToInt (juce::jlimit (start, end, v));
                                           } };
    // The constructor taking conversion functions leaves the interval at 0, so the whole-entry
    // step is declared separately.
    range.interval = 1.0f;
    return range;
}

juce::StringArray choiceNames (const ParameterInfo& info)
{
    // Stays empty for a parameter that is not a choice, whose numChoices is 0.
    juce::StringArray names;
    // The length is passed along because a string_view need not end in a null character.
    for (int i = 0; i < info.numChoices; ++i)
        names.add (juce::String (info.choices[i].data(), info.choices[i].size()));
    return names;
}
} // namespace mv
