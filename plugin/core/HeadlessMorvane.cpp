/*
 * Builds its parameters from the shared table and then passes value changes through setNormalised,
 * which updates the raw value the chain reads and triggers the reaction, a preset load included.
 * Restoring a state takes the same path by way of connect, and flush writes changed raw values
 * back into the tree before it is saved. prepare gives the chain its sample rate and block size,
 * so it comes before process. Nothing is locked: all calls belong on one thread.
 */
#include "HeadlessMorvane.h"

#include "ChainSettingFields.h"
#include "ParameterIds.h"
#include "PresetValues.h"
#include "StateDocument.h"
#include "TailLength.h"

#include <utility>

namespace
{
const juce::Identifier parameterType ("PARAM"), idProperty ("id"), valueProperty ("value");
}

// Conversions as the framework's ranged parameters make them: snapped to the
// range, the normalised side clamped to 0 ... 1.
float HeadlessMorvane::Parameter::convertTo0to1 (float plain) const noexcept
{
    return range.convertTo0to1 (range.snapToLegalValue (plain));
}

float HeadlessMorvane::Parameter::convertFrom0to1 (float normalised) const noexcept
{
    // For Decay (0.1 to 12 s), 0.5 gives 6.05 s, and 1.5 is clamped to 1 and gives 12 s.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

HeadlessMorvane::HeadlessMorvane()
{
    for (const auto& info : mv::parameterTable())
    {
        Parameter p;
        p.info = &info;
        p.range = mv::rangeOf (info);
        p.value = info.defaultValue;
        // Unsnapped, as the framework starts its raw values.
        p.raw = p.range.convertFrom0to1 (p.convertTo0to1 (info.defaultValue));
        byId.emplace (info.id, parameters.size());
        parameters.push_back (std::move (p));
    }
    // Resolved once, so readSettings needs no map lookup per block; at() throws if a field's ID
    // has no row in the table.
    for (size_t i = 0; i < settingIndices.size(); ++i)
        settingIndices[i] = byId.at (mv::chainSettingFields[i].first);

    // The empty tree gains a child for each parameter, and flush fills in the starting values.
    replaceState (juce::ValueTree ("PARAMS"));
    // Connecting a value equal to raw triggers no reaction, so the default preset has to be loaded
    // explicitly.
    loadPreset ((int) getRawValue (mv::ids::verbAlgo));
}

const HeadlessMorvane::Parameter* HeadlessMorvane::findParameter (juce::StringRef id) const noexcept
{
    const auto it = byId.find (juce::String (id));
    return it == byId.end() ? nullptr : &parameters[it->second];
}

HeadlessMorvane::Parameter* HeadlessMorvane::find (juce::StringRef id) noexcept
{
    return const_cast<Parameter*> (std::as_const (*this).findParameter (id));
}

float HeadlessMorvane::getRawValue (juce::StringRef id) const noexcept
{
    const auto* p = findParameter (id);
    // An unknown ID reads as 0.
    return p != nullptr ? p->raw : 0.0f;
}

void HeadlessMorvane::setValue (juce::StringRef id, float plain)
{
    if (auto* p = find (id))
        setNormalised (*p, p->convertTo0to1 (plain));
}

// A host's normalised value: the parameter takes it, the raw value follows, and
// a change (or the first call, which always reacts) reaches the chain.
void HeadlessMorvane::setNormalised (Parameter& p, float normalised)
{
    p.value = p.convertFrom0to1 (normalised);
    // The raw value is the parameter's own value sent through the normalised form and back, so the
    // two can differ by rounding.
    const float newRaw = p.convertFrom0to1 (p.getValue());
    if (newRaw == p.raw && ! p.reactionPending)
        return;
    // Stored before the reaction runs, because a preset load re-enters this method through
    // setValue. The reference p stays valid then: the vector no longer grows after construction.
    p.raw = newRaw;
    mv::reactToParameter (p.info->id, p.raw, chain.requests(), [this] (int index) { loadPreset (index); });
    p.reactionPending = false;
    p.needsFlush = true;
}

void HeadlessMorvane::loadPreset (int index)
{
    // setState compares this count before and after a restore to learn whether a preset was loaded
    // on the way.
    ++presetsLoaded;
    mv::loadPresetValues (index, chain.requests(), [this] (const char* id, float value) { setValue (id, value); });
}

void HeadlessMorvane::replaceState (const juce::ValueTree& newState)
{
    state = newState;
    // An invalid tree marks a parameter as not yet connected; the loop over byId finds the ones
    // the new state lacks by it.
    for (auto& p : parameters)
        p.tree = {};
    for (const auto& child : state)
        connect (child);
    for (const auto& [id, index] : byId)
    {
        auto& p = parameters[index];
        if (! p.tree.isValid())
        {
            p.tree = juce::ValueTree (parameterType);
            p.tree.setProperty (idProperty, id, nullptr);
            state.appendChild (p.tree, nullptr);
            connect (p.tree); // a parameter without a saved value returns to its default
        }
    }
    flush();
}

void HeadlessMorvane::connect (juce::ValueTree child)
{
    // A child with an unknown ID connects to nothing but stays in the tree, so it is also in the
    // copy getState makes. Of two children with the same ID, the later one becomes the parameter's
    // tree.
    if (auto* p = find (child.getProperty (idProperty).toString()))
    {
        p->tree = child;
        const float saved = p->tree.getProperty (valueProperty, p->convertFrom0to1 (p->convertTo0to1 (p->info->defaultValue)));
        if (saved != p->raw)
            setNormalised (*p, p->convertTo0to1 (saved));
    }
}

void HeadlessMorvane::flush()
{
    for (const auto& [id, index] : byId)
    {
        auto& p = parameters[index];
        if (! std::exchange (p.needsFlush, false))
            continue;
        // A saved value that already equals raw is left untouched, in the form it was read.
        if (const auto* saved = p.tree.getPropertyPointer (valueProperty); saved == nullptr || (float) *saved != p.raw)
            p.tree.setProperty (valueProperty, p.raw, nullptr);
    }
}

void HeadlessMorvane::getState (juce::MemoryBlock& destination)
{
    // Changes since the last flush exist only in the raw values until this call.
    flush();
    if (auto xml = state.createCopy().createXml())
        mv::state::write (*xml, destination);
}

void HeadlessMorvane::setState (const void* data, int sizeInBytes)
{
    auto xml = mv::state::read (data, sizeInBytes);
    if (xml == nullptr)
        return;
    // The callback has to see the values from before the restore, so this runs ahead of
    // replaceState.
    mv::state::prepareForRestore (*xml, [this] (const char* id) { return getRawValue (id); });
    const auto tree = juce::ValueTree::fromXml (*xml);
    // Both early returns come before beginRestore, so each beginRestore meets its endRestore and a
    // rejected block changes no value.
    if (! tree.isValid())
        return;

    // One thread: nothing can read half a restore, so the counter only marks it.
    auto& requests = chain.requests();
    requests.beginRestore();
    const int presetsBefore = presetsLoaded;
    replaceState (tree);
    if (presetsLoaded != presetsBefore)
        reapplySavedValues (*xml);
    requests.postRestart();
    requests.endRestore();
}

// A preset chosen by the restored state overwrote the values restored before it.
void HeadlessMorvane::reapplySavedValues (const juce::XmlElement& document)
{
    for (auto* child : document.getChildIterator())
    {
        auto* p = find (child->getStringAttribute ("id"));
        // The preset choice is skipped, since setting it could load the preset over the values
        // being put back. Parameters without a saved value keep what the preset gave them.
        if (p == nullptr || juce::StringRef (p->info->id) == juce::StringRef (mv::ids::verbAlgo) || ! child->hasAttribute ("value"))
            continue;
        const float normalised = p->convertTo0to1 ((float) mv::state::readSavedNumber (child->getStringAttribute ("value")));
        if (p->getValue() != normalised)
            setNormalised (*p, normalised);
    }
}

ChainSettings HeadlessMorvane::readSettings() const noexcept
{
    ChainSettings settings;
    mv::fillChainSettings (settings, [this] (std::size_t i) { return parameters[settingIndices[i]].raw; });
    // No other thread writes the raw values during the read, so this is set without a check.
    settings.whole = true;
    return settings;
}

void HeadlessMorvane::prepare (double sampleRate, int maximumBlockSize, int inputChannels)
{
    inputs = inputChannels;
    // Cut-offs reach the chain through request slots rather than ChainSettings, so they are posted
    // before it is prepared.
    for (const auto& [id, cut] : mv::cutoffParameters)
        chain.requests().setCutoff (cut, getRawValue (id));
    chain.prepare (sampleRate, maximumBlockSize, 2, readSettings());
}

void HeadlessMorvane::process (juce::AudioBuffer<float>& buffer) noexcept
{
    chain.process (buffer, inputs, 2, readSettings());
}

double HeadlessMorvane::getTailLengthSeconds() const noexcept
{
    return mv::tailLengthSeconds (getRawValue (mv::ids::preDelay), getRawValue (mv::ids::decay),
                                  getRawValue (mv::ids::roomSize), getRawValue (mv::ids::diffusion));
}
