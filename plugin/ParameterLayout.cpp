#include "PluginProcessor.h"
#include "ParameterIds.h"
#include "PresetNames.h"
#include "UnitFloatParameter.h"

namespace
{
struct FloatParameterRow
{
    const char* id;
    const char* name;
    float start, end, defaultValue;
    mv::ValueUnit unit;
};

using U = mv::ValueUnit;

// Front-panel and advanced parameters, host indices 1 to 25; all ranges are linear.
// The names tell every lane apart in a host's list (the editor's captions can be
// shorter: its page headings say which damping pair a knob belongs to). The unit
// is part of each value's text, so no parameter carries a separate label.
constexpr FloatParameterRow panelParameters[] = {
    { mv::ids::focusStrength, "Focus Strength", 0.0f, 100.0f, 0.0f, U::percent },
    { mv::ids::focusRecovery, "Focus Recovery", 10.0f, 1200.0f, 150.0f, U::milliseconds },
    { mv::ids::preDelay, "PreDelay", 0.0f, 250.0f, 0.0f, U::milliseconds },
    { mv::ids::decay, "Decay", 0.1f, 12.0f, 1.5f, U::seconds },
    { mv::ids::diffusion, "Diffuse", 0.0f, 100.0f, 60.0f, U::percent },
    { mv::ids::colorAir, "Air", 0.0f, 100.0f, 0.0f, U::percent },
    { mv::ids::colorWarmth, "Warmth", 0.0f, 100.0f, 0.0f, U::percent },
    { mv::ids::roomSize, "Space Size", 0.0f, 100.0f, 50.0f, U::percent },
    { mv::ids::width, "Space Width", 0.0f, 100.0f, 100.0f, U::percent },
    { mv::ids::dampingHiFreq, "Hi Damp Freq", 1000.0f, 20000.0f, 6000.0f, U::hertz },
    { mv::ids::dampingHiMult, "Hi Damp Mult", 0.0f, 1.0f, 0.5f, U::multiplier },
    { mv::ids::dampingLoFreq, "Lo Damp Freq", 20.0f, 1000.0f, 200.0f, U::hertz },
    { mv::ids::dampingLoMult, "Lo Damp Mult", 0.0f, 1.0f, 0.3f, U::multiplier },
    { mv::ids::modRate, "Mod Rate", 0.02f, 5.0f, 0.2f, U::hertz },
    { mv::ids::modDepth, "Mod Depth", 0.0f, 100.0f, 40.0f, U::percent },
    { mv::ids::eqHiCut, "EQ Hi-Cut", 1000.0f, 20000.0f, 12000.0f, U::hertz },
    { mv::ids::eqLoCut, "EQ Lo-Cut", 20.0f, 1000.0f, 100.0f, U::hertz },
    { mv::ids::earlySend, "ER Send", 0.0f, 1.0f, 0.7f, U::multiplier },
    { mv::ids::earlyLvl, "ER Lvl", 0.0f, 1.0f, 0.7f, U::multiplier },
    { mv::ids::lateLvl, "Late Lvl", 0.0f, 1.0f, 0.9f, U::multiplier },
    { mv::ids::inHiCut, "In Hi-Cut", 1000.0f, 20000.0f, 20000.0f, U::hertz },
    { mv::ids::inLoCut, "In Lo-Cut", 20.0f, 1000.0f, 20.0f, U::hertz },
    { mv::ids::inputGain, "IN", -24.0f, 24.0f, 0.0f, U::decibels },
    { mv::ids::mix, "MIX", 0.0f, 100.0f, 100.0f, U::percent },
    { mv::ids::outputGain, "OUT", -24.0f, 24.0f, 0.0f, U::decibels },
};

// Engine values a preset sets; kept as hidden (meta) parameters with placeholder names.
constexpr FloatParameterRow internalParameters[] = {
    { mv::ids::inDamp, "_i_0001", 0.0f, 1.0f, 1.0f, U::plain },
    { mv::ids::tankDamp, "_i_0002", 0.0f, 1.0f, 1.0f, U::plain },
    { mv::ids::outDamp, "_i_0003", 0.0f, 1.0f, 1.0f, U::plain },
    { mv::ids::dcCut, "_i_0004", 5.0f, 200.0f, 5.0f, U::plain },
    { mv::ids::spinDiff, "_i_0005", 0.0f, 0.5f, 0.1f, U::plain },
    { mv::ids::spinLim, "_i_0006", 0.0f, 10.0f, 2.5f, U::plain },
    { mv::ids::wander, "_i_0007", 0.0f, 1.0f, 0.0f, U::plain },
};

constexpr int parameterVersion = 1;
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout MorvaneAudioProcessor::createParameterLayout()
{
    static const juce::StringArray platePresetNames = mv::platePresetNameList();

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { mv::ids::verbAlgo, parameterVersion }, "Algorithm", platePresetNames, 0,
        juce::AudioParameterChoiceAttributes().withMeta (true)));

    auto addFloat = [&layout] (const FloatParameterRow& row, juce::AudioParameterFloatAttributes attributes)
    {
        layout.add (std::make_unique<UnitFloatParameter> (
            juce::ParameterID { row.id, parameterVersion }, row.name,
            juce::NormalisableRange<float> (row.start, row.end), row.defaultValue, row.unit, attributes));
    };

    for (const auto& row : panelParameters)
        addFloat (row, {});

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { mv::ids::pageNum, parameterVersion }, "Page", juce::StringArray { "Front", "Advanced" }, 0,
        juce::AudioParameterChoiceAttributes().withMeta (true).withAutomatable (false)));

    // Editor state and engine values a preset writes: saved with the project, but
    // kept out of hosts' automation lanes.
    for (const auto& row : internalParameters)
        addFloat (row, juce::AudioParameterFloatAttributes().withMeta (true).withAutomatable (false));

    return layout;
}
