#include "PluginProcessor.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;

// The framework's binary XML container: magic, length, UTF-8 text, zero byte.
// Text that is not valid UTF-8 is refused before parsing: JUCE's UTF-8 reader runs
// past the end of a string cut inside a multi-byte sequence.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    const auto* text = static_cast<const char*> (data) + 8;
    const auto textLength = (int) ::strnlen (text, (size_t) std::min (sizeInBytes - 8, length));
    if (! juce::CharPointer_UTF8::isValidString (text, textLength))
        return {};
    return juce::parseXML (juce::String::fromUTF8 (text, textLength));
}

// Reads the decimal number at the start of a saved value the way the framework
// does ("12.5", "-3", "1e3"; anything else is 0), but without its integer
// overflow on absurd exponents. Non-finite results also read as 0.
double readSavedNumber (const juce::String& text)
{
    const std::string s = text.trimStart().toStdString();
    size_t end = 0;
    if (end < s.size() && (s[end] == '+' || s[end] == '-'))
        ++end;
    const size_t digitsStart = end;
    while (end < s.size() && std::isdigit ((unsigned char) s[end]))
        ++end;
    if (end < s.size() && s[end] == '.')
        for (++end; end < s.size() && std::isdigit ((unsigned char) s[end]);)
            ++end;
    if (end == digitsStart || (end == digitsStart + 1 && s[digitsStart] == '.'))
        return 0.0;
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E'))
    {
        size_t exponentEnd = end + 1;
        if (exponentEnd < s.size() && (s[exponentEnd] == '+' || s[exponentEnd] == '-'))
            ++exponentEnd;
        const size_t exponentDigits = exponentEnd;
        while (exponentEnd < s.size() && std::isdigit ((unsigned char) s[exponentEnd]))
            ++exponentEnd;
        if (exponentEnd > exponentDigits)
            end = exponentEnd;
    }
    // from_chars ignores the process locale, which a host may have changed.
    const size_t start = s[0] == '+' ? 1 : 0;
    double value = 0.0;
    const auto result = std::from_chars (s.data() + start, s.data() + end, value);
    if (result.ec != std::errc() || ! std::isfinite (value))
        return 0.0;
    return value;
}

// Rewrites every saved value as a plain number, so that the framework never reads
// a NaN, an infinity or a malformed number into a parameter.
void normaliseSavedValues (juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
        if (child->hasAttribute ("value"))
            child->setAttribute ("value", readSavedNumber (child->getStringAttribute ("value")));
}

// A document that lacks some parameters leaves them as they are: append a child
// holding the current value for each, where the framework would reset it.
void appendMissingParameters (juce::XmlElement& state, juce::AudioProcessorValueTreeState& parameters,
                              const juce::Array<juce::AudioProcessorParameter*>& all)
{
    juce::StringArray named;
    for (auto* child : state.getChildIterator())
        named.add (child->getStringAttribute ("id"));
    for (auto* parameter : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || named.contains (ranged->getParameterID()))
            continue;
        auto* child = state.createNewChildElement ("PARAM");
        child->setAttribute ("id", ranged->getParameterID());
        child->setAttribute ("value", (double) parameters.getRawParameterValue (ranged->getParameterID())->load());
    }
}
} // namespace

void MorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (! state.isValid())
        return;
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readStateXml (data, sizeInBytes);
    if (xml == nullptr)
        return;
    normaliseSavedValues (*xml);
    appendMissingParameters (*xml, apvts, getParameters());
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // The audio thread keeps its settings until the whole state is in, then fades
    // the reverb out and lands on the restored values at once.
    requests.beginRestore();
    const int presetsBefore = presetsLoaded.load();
    apvts.replaceState (tree);

    // A preset chosen by the restored state overwrote the values restored before it;
    // put every saved value back, keeping the preset's internal engine values.
    if (presetsLoaded.load() != presetsBefore)
        reapplySavedValues (*xml);
    requests.postRestart();
    requests.endRestore();
}

void MorvaneAudioProcessor::reapplySavedValues (const juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
    {
        auto* parameter = apvts.getParameter (child->getStringAttribute ("id"));
        if (parameter == nullptr || parameter->getParameterID() == "verbAlgo" || ! child->hasAttribute ("value"))
            continue;
        const float saved = (float) readSavedNumber (child->getStringAttribute ("value"));
        const float normalised = parameter->convertTo0to1 (saved);
        if (parameter->getValue() != normalised)
            parameter->setValueNotifyingHost (normalised);
    }
}
