// Reading the chunk files shared by the engine's formats (bitmaps, palettes, bitmap arrays,
// fonts): one outer chunk, then a "head" chunk whose head word counts the chunks after it,
// each chunk a four-character tag, an int32 size and that many bytes of body.
// Also the little-endian helpers for the fields that streams have no typed call for.
#pragma once

#include <cstdint>
#include <memory>

#include "streamio.h"

// A tag as its four characters are stored in a file, first character in the low byte.
constexpr std::uint32_t gfxTag(const char (&in_name)[5])
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(in_name[0])) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(in_name[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(in_name[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(in_name[3])) << 24);
}

// Head word: format version in bits 24-31 (only 0 exists), chunks after "head" in bits 0-23.
constexpr std::int32_t GFX_HEAD_COUNT_MASK = 0x00FFFFFF;
constexpr int GFX_HEAD_VERSION_SHIFT = 24;

constexpr std::int32_t gfxHeadWord(std::int32_t in_chunkCount)
{
    return in_chunkCount & GFX_HEAD_COUNT_MASK;
}

// Walks the chunks of one engine file on a stream. The format reader calls next() and acts on
// tag() until next() answers false, then asks complete(); a chunk it does not handle it passes
// over with skip(). Every failure leaves the reader failed: a stream error or end, a negative
// size, a body that would end past 32-bit positions, a skip that would move backwards.
class GFXChunkReader
{
public:
    explicit GFXChunkReader(StreamIO& in_stream) : fStream(in_stream) {}

    // Reads the next tag and size. False when the counted chunks are done or the read failed.
    // The stream status is checked first, so a failed body read ends the walk before any seek.
    [[nodiscard]] bool next();
    // True when the chunks that "head" counted have all been read without failure.
    [[nodiscard]] bool complete() const { return fState == State::done; }

    std::uint32_t tag() const { return fTag; }
    // Body size of the current chunk; never negative except for the first chunk (the outer
    // one), whose size no reader uses.
    std::int32_t size() const { return fSize; }
    // The current chunk is the first of the stream: an unknown tag here means another format.
    bool isFirst() const { return fnChunks == 1; }
    bool headRead() const { return fHeadRead; }

    // Takes the head word of a "head" chunk: from now on exactly its number of chunks is read.
    // False (and the reader failed) when the version is not 0.
    [[nodiscard]] bool takeHead(std::int32_t in_headWord);
    // Moves the stream behind the current chunk's body.
    [[nodiscard]] bool skip() { return skipTo(fSize); }
    // Moves the stream to in_offset bytes after the current chunk's size field; offsets below
    // 0 (backwards) and positions past 32 bits fail.
    [[nodiscard]] bool skipTo(std::int64_t in_offset);

private:
    enum class State
    {
        reading,
        done,
        failed
    };

    bool fail();

    StreamIO& fStream;
    State fState = State::reading;
    std::int32_t fCounter = -2; // the chunk counter: -2 until "head" sets it
    std::int32_t fnChunks = 0;  // tags read so far
    bool fHeadRead = false;
    std::uint32_t fTag = 0;
    std::int32_t fSize = 0;
    std::int32_t fBodyStart = -1; // stream position after the size field, -1 when unknown
};

// Result of reading a body whose size a file gives.
enum class GFXReadResult
{
    ok,
    streamFailed,
    noMemory,
};

// Reads in_size bytes into a new block. The block grows with the bytes that actually arrive,
// so a size that a file overstates costs no more memory than the file holds.
[[nodiscard]] GFXReadResult gfxReadBlock(StreamIO& in_stream, std::int32_t in_size,
                                         std::unique_ptr<std::uint8_t[]>* out_block);

// Little-endian fields the typed stream calls do not cover; false on a stream failure.
[[nodiscard]] bool gfxReadWord(StreamIO& in_stream, std::uint16_t* out_value);
[[nodiscard]] bool gfxWriteWord(StreamIO& in_stream, std::uint16_t in_value);
[[nodiscard]] bool gfxReadTag(StreamIO& in_stream, std::uint32_t* out_tag);
[[nodiscard]] bool gfxWriteTag(StreamIO& in_stream, std::uint32_t in_tag);
