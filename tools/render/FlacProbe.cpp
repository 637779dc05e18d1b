/*
 * Decodes a FLAC file without keeping its samples, to learn how many frames come before the first
 * fault. The decoder hands one shared Counts to three callbacks: the stream information gives the
 * declared length, each decoded block adds its size, and an error marks damage and makes the next
 * block abort the decoding. probeFlac then compares the two totals.
 */
#include "FlacProbe.h"

#include <FLAC/stream_decoder.h>

namespace
{
struct Counts
{
    FlacProbe result;
    bool stopped = false;
};

FLAC__StreamDecoderWriteStatus countFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* data)
{
    auto& counts = *static_cast<Counts*> (data);
    if (counts.stopped)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    counts.result.decodedFrames += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void readInfo (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
{
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        static_cast<Counts*> (data)->result.declaredFrames = (juce::int64) metadata->data.stream_info.total_samples;
}

void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
{
    auto& counts = *static_cast<Counts*> (data);
    counts.result.damaged = true;
    counts.stopped = true; // what comes after a fault is not trusted
}
} // namespace

FlacProbe probeFlac (const juce::File& file)
{
    Counts counts;
    {
        juce::FileInputStream in (file);
        char magic[4] = {};
        // A different start, or fewer than four bytes, returns with isFlac false and nothing
        // decoded.
        if (! in.openedOk() || in.read (magic, 4) != 4 || std::memcmp (magic, "fLaC", 4) != 0)
            return counts.result;
    }
    counts.result.isFlac = true;

    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return counts.result;
    // Only the frames' sizes matter: no MD5 check, which would need every sample.
    if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), countFrame, readInfo, noteError, &counts)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
    else
        counts.result.damaged = true;
    FLAC__stream_decoder_delete (decoder);

    auto& result = counts.result;
    // A declared 0 means unknown, so only a positive length can show an early end: 40960 decoded
    // of 48000 declared counts as damaged.
    if (result.declaredFrames > 0 && result.decodedFrames < result.declaredFrames)
        result.damaged = true;
    if (result.declaredFrames > 0)
        result.decodedFrames = std::min (result.decodedFrames, result.declaredFrames);
    return result;
}
