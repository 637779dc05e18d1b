#include "PluginProcessor.h"
#include "ParameterIds.h"
#include "PresetNames.h"

namespace
{
struct FloatParameterRow
{
    const char* id;
    const char* name;
    float start, end, defaultValue;
    const char* label;
};

// Front-panel and advanced parameters, host indices 1 to 25; all ranges are linear.
constexpr FloatParameterRow panelParameters[] = {
    { mv::ids::focusStrength, "Strength", 0.0f, 100.0f, 0.0f, "%" },
    { mv::ids::focusRecovery, "Recovery", 10.0f, 1200.0f, 150.0f, "ms" },
    { mv::ids::preDelay, "PreDelay", 0.0f, 250.0f, 0.0f, "ms" },
    { mv::ids::decay, "Decay", 0.1f, 12.0f, 1.5f, "s" },
    { mv::ids::diffusion, "Diffuse", 0.0f, 100.0f, 60.0f, "%" },
    { mv::ids::colorAir, "Air", 0.0f, 100.0f, 0.0f, "%" },
    { mv::ids::colorWarmth, "Warmth", 0.0f, 100.0f, 0.0f, "%" },
    { mv::ids::roomSize, "Space Size", 0.0f, 100.0f, 50.0f, "%" },
    { mv::ids::width, "Space Width", 0.0f, 100.0f, 100.0f, "%" },
    { mv::ids::dampingHiFreq, "Freq", 1000.0f, 20000.0f, 6000.0f, "Hz" },
    { mv::ids::dampingHiMult, "Mult", 0.0f, 1.0f, 0.5f, "" },
    { mv::ids::dampingLoFreq, "Freq", 20.0f, 1000.0f, 200.0f, "Hz" },
    { mv::ids::dampingLoMult, "Mult", 0.0f, 1.0f, 0.3f, "" },
    { mv::ids::modRate, "Rate", 0.02f, 5.0f, 0.2f, "Hz" },
    { mv::ids::modDepth, "Depth", 0.0f, 100.0f, 40.0f, "%" },
    { mv::ids::eqHiCut, "HiCut", 1000.0f, 20000.0f, 12000.0f, "Hz" },
    { mv::ids::eqLoCut, "LoCut", 20.0f, 1000.0f, 100.0f, "Hz" },
    { mv::ids::earlySend, "ER Send", 0.0f, 1.0f, 0.7f, "" },
    { mv::ids::earlyLvl, "ER Lvl", 0.0f, 1.0f, 0.7f, "" },
    { mv::ids::lateLvl, "Late Lvl", 0.0f, 1.0f, 0.9f, "" },
    { mv::ids::inHiCut, "In Hi-Cut", 1000.0f, 20000.0f, 20000.0f, "Hz" },
    { mv::ids::inLoCut, "In Lo-Cut", 20.0f, 1000.0f, 20.0f, "Hz" },
    { mv::ids::inputGain, "IN", -24.0f, 24.0f, 0.0f, "dB" },
    { mv::ids::mix, "MIX", 0.0f, 100.0f, 100.0f, "%" },
    { mv::ids::outputGain, "OUT", -24.0f, 24.0f, 0.0f, "dB" },
};

// Engine values a preset sets; kept as hidden (meta) parameters with placeholder names.
constexpr FloatParameterRow internalParameters[] = {
    { mv::ids::inDamp, "_i_0001", 0.0f, 1.0f, 1.0f, "" },
    { mv::ids::tankDamp, "_i_0002", 0.0f, 1.0f, 1.0f, "" },
    { mv::ids::outDamp, "_i_0003", 0.0f, 1.0f, 1.0f, "" },
    { mv::ids::dcCut, "_i_0004", 5.0f, 200.0f, 5.0f, "" },
    { mv::ids::spinDiff, "_i_0005", 0.0f, 0.5f, 0.1f, "" },
    { mv::ids::spinLim, "_i_0006", 0.0f, 10.0f, 2.5f, "" },
    { mv::ids::wander, "_i_0007", 0.0f, 1.0f, 0.0f, "" },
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
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { row.id, parameterVersion }, row.name,
            juce::NormalisableRange<float> (row.start, row.end), row.defaultValue, attributes));
    };

    for (const auto& row : panelParameters)
        addFloat (row, juce::AudioParameterFloatAttributes().withLabel (row.label));

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { mv::ids::pageNum, parameterVersion }, "Page", juce::StringArray { "Front", "Advanced" }, 0,
        juce::AudioParameterChoiceAttributes().withMeta (true).withAutomatable (false)));

    // Editor state and engine values a preset writes: saved with the project, but
    // kept out of hosts' automation lanes.
    for (const auto& row : internalParameters)
        addFloat (row, juce::AudioParameterFloatAttributes().withMeta (true).withAutomatable (false));

    return layout;
}
