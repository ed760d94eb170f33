// The chunk walk of the engine's file formats and its little-endian field helpers.
#include "g_chunk.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr std::int64_t POSITION_MAX = std::numeric_limits<std::int32_t>::max();
// First step of a block read; it doubles up to the size the file gives. One 256 x 256 texture:
// a size field that promises more than the file holds costs no more than that.
constexpr std::int32_t BLOCK_READ_STEP = 1 << 16;
} // namespace

bool GFXChunkReader::fail()
{
    fState = State::failed;
    return false;
}

bool GFXChunkReader::next()
{
    if (fState != State::reading)
        return false;
    if (fnChunks > 0)
    {
        // Before any seek: setPosition would clear an end of stream met inside the body.
        if (fStream.getStatus() != STREAM_OK)
            return fail();
        if (fCounter == 0)
        {
            fState = State::done;
            return false;
        }
        --fCounter;
    }
    if (!gfxReadTag(fStream, &fTag) || !fStream.readInt32(&fSize))
        return fail();
    ++fnChunks;
    fBodyStart = fStream.getPosition();
    // The outer chunk's size is never used, so only the chunks inside it are held to it.
    if (!isFirst() &&
        (fSize < 0 || fBodyStart < 0 || fBodyStart + std::int64_t{fSize} > POSITION_MAX))
        return fail();
    return true;
}

bool GFXChunkReader::takeHead(std::int32_t in_headWord)
{
    if ((static_cast<std::uint32_t>(in_headWord) >> GFX_HEAD_VERSION_SHIFT) != 0)
        return fail();
    fCounter = in_headWord & GFX_HEAD_COUNT_MASK;
    fHeadRead = true;
    return true;
}

bool GFXChunkReader::skipTo(std::int64_t in_offset)
{
    if (fState != State::reading || fStream.getStatus() != STREAM_OK)
        return fail();
    if (in_offset < 0 || fBodyStart < 0 || fBodyStart + in_offset > POSITION_MAX)
        return fail();
    if (!fStream.setPosition(static_cast<int>(fBodyStart + in_offset)))
        return fail();
    return true;
}

GFXReadResult gfxReadBlock(StreamIO& in_stream, std::int32_t in_size,
                           std::unique_ptr<std::uint8_t[]>* out_block)
{
    out_block->reset();
    if (in_size < 0)
        return GFXReadResult::streamFailed;
    std::int32_t capacity = std::min(in_size, BLOCK_READ_STEP);
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[capacity]);
    if (!block)
        return GFXReadResult::noMemory;
    std::int32_t got = 0;
    for (;;)
    {
        if (!in_stream.readBytes(capacity - got, block.get() + got))
            return GFXReadResult::streamFailed;
        got = capacity;
        if (got == in_size)
            break;
        capacity =
            static_cast<std::int32_t>(std::min<std::int64_t>(in_size, std::int64_t{capacity} * 2));
        std::unique_ptr<std::uint8_t[]> bigger(new (std::nothrow) std::uint8_t[capacity]);
        if (!bigger)
            return GFXReadResult::noMemory;
        std::memcpy(bigger.get(), block.get(), static_cast<std::size_t>(got));
        block = std::move(bigger);
    }
    *out_block = std::move(block);
    return GFXReadResult::ok;
}

bool gfxReadWord(StreamIO& in_stream, std::uint16_t* out_value)
{
    std::uint8_t bytes[2] = {};
    const bool ok = in_stream.readBytes(2, bytes);
    *out_value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    return ok;
}

bool gfxWriteWord(StreamIO& in_stream, std::uint16_t in_value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(in_value),
                                   static_cast<std::uint8_t>(in_value >> 8)};
    return in_stream.writeBytes(2, bytes);
}

bool gfxReadTag(StreamIO& in_stream, std::uint32_t* out_tag)
{
    return in_stream.readInt32(out_tag);
}

bool gfxWriteTag(StreamIO& in_stream, std::uint32_t in_tag)
{
    return in_stream.writeInt32(in_tag);
}
