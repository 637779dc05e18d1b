#include "AudioFileLayout.h"

#include <cmath>
#include <optional>

namespace
{
juce::String chunkId (juce::InputStream& in)
{
    char id[4] = {};
    if (in.read (id, 4) != 4)
        return {};
    return juce::String (id, 4);
}

// The 80-bit IEEE extended number AIFF stores its rate in.
double readExtended (juce::InputStream& in)
{
    const int exponent = ((in.readByte() & 0x7f) << 8) | (in.readByte() & 0xff);
    const auto mantissa = (juce::uint64) in.readInt64BigEndian();
    if (exponent == 0 && mantissa == 0)
        return 0.0;
    return std::ldexp ((double) mantissa, exponent - 16383 - 63);
}

void finish (AudioFileLayout& layout, juce::int64 dataBytes, juce::int64 fileSize)
{
    if (layout.frameBytes() <= 0)
        return;
    // A header that gives no length (0, as a crashed recorder leaves it) or says
    // "unknown" still has its samples in the file: what is there counts.
    const auto available = fileSize - layout.dataStart;
    const auto counted = dataBytes <= 0 || layout.lengthUnknown ? available : std::min (dataBytes, available);
    layout.declaredFrames = std::max<juce::int64> (0, dataBytes) / layout.frameBytes();
    layout.presentFrames = std::max<juce::int64> (0, counted) / layout.frameBytes();
    layout.parsed = true;
}

// Visits each chunk (id, size, where its data starts) until `visit` returns false
// or the chunks run out; then the stream stands after the chunk.
template <typename Visit>
void walkChunks (juce::InputStream& in, bool bigEndian, Visit&& visit)
{
    while (! in.isExhausted())
    {
        const auto id = chunkId (in);
        const auto size = (juce::int64) (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
        const auto start = in.getPosition();
        if (id.isEmpty() || ! visit (id, size, start) || ! in.setPosition (start + size + (size & 1)))
            return;
    }
}

// True when the bytes from `start` to the end are whole chunks (an id of printable
// characters, a size, that many bytes): a data chunk that says 0 or "unknown" and
// is followed by chunks holds no audio, whatever their bytes.
bool onlyChunksFollow (juce::InputStream& in, juce::int64 start)
{
    const auto end = in.getTotalLength();
    auto position = start;
    int chunks = 0;
    while (position + 8 <= end && in.setPosition (position))
    {
        char id[4] = {};
        if (in.read (id, 4) != 4)
            return false;
        for (const char c : id)
            if (c < 0x20 || c > 0x7e)
                return false;
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        position += 8 + size + (size & 1);
        ++chunks;
    }
    return chunks > 0 && (position == end || position == end + 1);
}

// An RF64 file keeps its real data size in a "ds64" chunk; the data chunk's own
// size field then says 0xFFFFFFFF.
void walkWav (juce::InputStream& in, AudioFileLayout& layout, bool rf64)
{
    layout.isWav = true;
    bool haveFormat = false;
    std::optional<juce::int64> ds64DataSize;
    walkChunks (in, false, [&] (const juce::String& id, juce::int64 size, juce::int64 start) {
        if (id == "ds64" && rf64 && size >= 16)
        {
            in.readInt64(); // RIFF size
            const auto dataSize = in.readInt64();
            if (dataSize >= 0)
                ds64DataSize = dataSize;
        }
        else if (id == "fmt ")
        {
            int tag = (juce::uint16) in.readShort();
            layout.channels = (juce::uint16) in.readShort();
            layout.sampleRate = (double) (juce::uint32) in.readInt();
            in.skipNextBytes (6); // byte rate, block align
            layout.bitsPerSample = (juce::uint16) in.readShort();
            if (tag == 0xfffe && size >= 26)
            {
                in.skipNextBytes (8); // extension size, valid bits, channel mask
                tag = (juce::uint16) in.readShort(); // the sub-format GUID starts with the tag
            }
            layout.isFloat = tag == 3;
            layout.formatTag = tag;
            haveFormat = true;
        }
        else if (id == "data" && haveFormat)
        {
            layout.dataStart = start;
            if (size == 0xffffffff && ds64DataSize)
                size = *ds64DataSize;
            else
                layout.lengthUnknown = size == 0xffffffff;
            if ((size == 0 || layout.lengthUnknown) && onlyChunksFollow (in, start))
            {
                size = 0;
                layout.lengthUnknown = false;
                layout.dataStart = in.getTotalLength(); // nothing of what follows is audio
            }
            finish (layout, size, in.getTotalLength());
            return false;
        }
        else if (id == "data")
            layout.dataBeforeFormat = true;
        return true;
    });
}

void walkAiff (juce::InputStream& in, AudioFileLayout& layout)
{
    bool haveFormat = false;
    walkChunks (in, true, [&] (const juce::String& id, juce::int64 size, juce::int64 start) {
        if (id == "COMM")
        {
            layout.channels = (juce::uint16) in.readShortBigEndian();
            in.skipNextBytes (4); // frame count: the sample chunk's size is what counts
            layout.bitsPerSample = (juce::uint16) in.readShortBigEndian();
            layout.sampleRate = readExtended (in);
            haveFormat = true;
        }
        else if (id == "SSND" && haveFormat)
        {
            const auto offset = (juce::int64) (juce::uint32) in.readIntBigEndian();
            layout.dataStart = start + 8 + offset;
            finish (layout, size - 8 - offset, in.getTotalLength());
            return false;
        }
        return true;
    });
}
} // namespace

AudioFileLayout inspectAudioFile (const juce::File& file)
{
    AudioFileLayout layout;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return layout;
    const auto container = chunkId (in);
    // The chunks themselves are what the file holds, whatever this says.
    layout.containerSize = (juce::int64) (juce::uint32) (container == "FORM" ? in.readIntBigEndian() : in.readInt());
    const auto kind = chunkId (in);
    if ((container == "RIFF" || container == "RF64") && kind == "WAVE")
        walkWav (in, layout, container == "RF64");
    else if (container == "FORM" && (kind == "AIFF" || kind == "AIFC"))
        walkAiff (in, layout);
    return layout;
}
