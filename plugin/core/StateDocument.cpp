/*
 * Turns a saved state block into an XML document and back, and repairs a document before it is
 * applied. read checks the header and the text before it parses, and write lays down the same
 * layout. prepareForRestore then works on the parsed document in place: it passes saved values
 * through readSavedNumber and adds a child for each parameter the document does not name. Nothing
 * is kept between calls.
 */
#include "StateDocument.h"

#include "ParameterTable.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace mv::state
{
namespace
{
constexpr juce::uint32 magic = 0x21324356;
}

std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes)
{
    // The size is tested before the magic number, so that both header words exist before either is
    // read. A block of exactly 8 bytes has no text and is refused too.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    const auto* text = static_cast<const char*> (data) + 8;
    // The stored length is just a claim, so the scan stops at the smaller of it and the bytes
    // present, or earlier at a zero byte: a 50-byte block claiming 1000 is read for at most 42.
    const auto textLength = (int) ::strnlen (text, (size_t) std::min (sizeInBytes - 8, length));
    if (! juce::CharPointer_UTF8::isValidString (text, textLength))
        return {};
    return juce::parseXML (juce::String::fromUTF8 (text, textLength));
}

void write (const juce::XmlElement& document, juce::MemoryBlock& destination)
{
    {
        // The stream lives in its own scope because JUCE trims the block to the bytes written when
        // the stream is destroyed; the size used below is right only after that.
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) magic);
        // Holds the place of the length: 100 bytes of text make a 109-byte block, and 109 - 9
        // leaves out the header and the closing zero.
        out.writeInt (0);
        document.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    // The length, once known.
    static_cast<juce::uint32*> (destination.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) destination.getSize() - 9);
}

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
    // A sign or a point alone is no number and reads as 0, while "5." and ".5" pass.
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
        // An exponent mark counts only with a digit after it, so "3em" and "3e+" both read as 3.
        if (exponentEnd > exponentDigits)
            end = exponentEnd;
    }
    // from_chars ignores the process locale, which a host may have changed.
    const size_t start = s[0] == '+' ? 1 : 0;
    double value = 0.0;
    const auto result = std::from_chars (s.data() + start, s.data() + end, value);
    // A number too large for a double, such as "1e999", comes back as an error and reads as 0.
    if (result.ec != std::errc() || ! std::isfinite (value))
        return 0.0;
    return value;
}

void prepareForRestore (juce::XmlElement& document, const std::function<float (const char* id)>& currentValue)
{
    juce::StringArray named;
    for (auto* child : document.getChildIterator())
    {
        if (child->hasAttribute ("value"))
            child->setAttribute ("value", readSavedNumber (child->getStringAttribute ("value")));
        named.add (child->getStringAttribute ("id"));
    }
    for (const auto& info : parameterTable())
    {
        if (named.contains (info.id))
            continue;
        auto* child = document.createNewChildElement ("PARAM");
        child->setAttribute ("id", info.id);
        child->setAttribute ("value", (double) currentValue (info.id));
    }
}
} // namespace mv::state
