// The chunk walk shared by the engine's file formats: the counter rule, passing over chunks,
// the version rule, the stream-status rule and hostile sizes.
#include "g_chunk.h"

#include "bytebuilder.h"
#include "memstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Result of one walk. `complete` stays false unless the loop ends through `next()` returning
// false. `tags` lists each tag met, four characters and a space apiece.
struct Walk
{
    bool complete = false;
    std::string tags; // the tags met, in order
};

// A minimal format: "head" takes its word, everything else is passed over.
Walk walk(const std::vector<std::uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    // `next()` reads the next tag and size, and `tag()` returns that tag.
    GFXChunkReader chunks(stream);
    Walk result;
    while (chunks.next())
    {
        const std::uint32_t tag = chunks.tag();
        // Appends the tag's four bytes in memory order. Since tags keep their file order, this
        // spells `head` as `head`.
        result.tags.append(reinterpret_cast<const char*>(&tag), 4);
        result.tags += ' ';
        // The outer chunk is entered, not skipped, and its size is never used: a size of −7 still
        // walks fine.
        if (tag == gfxTag("OUTR"))
            continue;
        if (tag == gfxTag("head"))
        {
            std::int32_t word = 0;
            // The caller reads the head word and passes it to `takeHead`. A word with the version
            // bit 0x01000000 is refused, and the walk stops incomplete.
            if (!stream.readInt32(&word) || !chunks.takeHead(word))
                return result;
            continue;
        }
        // Any other chunk is passed over by its size. A size running past the stream's end makes
        // `skip` fail.
        if (!chunks.skip())
            return result;
    }
    // True only when all the chunks counted by the head were met. Fewer chunks leave it false.
    result.complete = chunks.complete();
    return result;
}

TEST(GFXChunkReader, WalksTheCountedChunksAndStops)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool complete;
        const char* tags;
    };
    // A count of 0 stops right after head, and a count of 2 stops after two chunks, so the
    // trailing `junk` and `cccc` are never read. A negative size, or a body ending past 32-bit
    // positions, is refused by `next()` before its tag reaches `tags`. A tag cut short fails the
    // same way.
    const Case cases[] = {
        {"no chunks after head: the rest is not read",
         ByteBuilder().text("OUTR").i32(0).text("head").i32(4).i32(0).text("junk").data(), true,
         "OUTR head "},
        {"two chunks after head, then trailing bytes",
         ByteBuilder()
             .text("OUTR")
             .i32(0)
             .text("head")
             .i32(4)
             .i32(2)
             .text("aaaa")
             .i32(3)
             .fill(3, 1)
             .text("bbbb")
             .i32(0)
             .text("cccc")
             .i32(-1)
             .data(),
         true, "OUTR head aaaa bbbb "},
        {"no outer chunk: head first",
         ByteBuilder().text("head").i32(4).i32(1).text("aaaa").i32(1).u8(0).data(), true,
         "head aaaa "},
        {"the outer size is never used",
         ByteBuilder().text("OUTR").i32(-7).text("head").i32(4).i32(0).data(), true, "OUTR head "},
        {"fewer chunks than counted",
         ByteBuilder().text("OUTR").i32(0).text("head").i32(4).i32(2).text("aaaa").i32(0).data(),
         false, "OUTR head aaaa "},
        {"a body that runs past the end",
         ByteBuilder()
             .text("OUTR")
             .i32(0)
             .text("head")
             .i32(4)
             .i32(2)
             .text("aaaa")
             .i32(100)
             .fill(10, 0)
             .text("bbbb")
             .i32(0)
             .data(),
         false, "OUTR head aaaa "},
        {"version 1", ByteBuilder().text("OUTR").i32(0).text("head").i32(4).i32(0x01000000).data(),
         false, "OUTR head "},
        {"a negative size",
         ByteBuilder().text("OUTR").i32(0).text("head").i32(4).i32(1).text("aaaa").i32(-4).data(),
         false, "OUTR head "},
        {"a body ending past 32-bit positions",
         ByteBuilder()
             .text("OUTR")
             .i32(0)
             .text("head")
             .i32(4)
             .i32(1)
             .text("aaaa")
             .i32(0x7FFFFFFF)
             .data(),
         false, "OUTR head "},
        {"a tag cut short",
         ByteBuilder().text("OUTR").i32(0).text("head").i32(4).i32(1).text("aa").data(), false,
         "OUTR head "},
    };
    for (const Case& c : cases)
    {
        const Walk w = walk(c.bytes);
        EXPECT_EQ(w.complete, c.complete) << c.what;
        EXPECT_EQ(w.tags, c.tags) << c.what;
    }
}

TEST(GFXChunkReader, UnknownChunksBeforeHeadArePassedOverUntilTheStreamEnds)
{
    // Fifty unknown chunks of size 0 with no head: each is passed over until the stream ends, and
    // the walk is incomplete with 50 × 5 characters of tags.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 50; ++i)
    {
        const std::vector<std::uint8_t> chunk = ByteBuilder().text("zero").i32(0).data();
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    const Walk w = walk(bytes);
    EXPECT_FALSE(w.complete);
    EXPECT_EQ(w.tags.size(), 50u * 5u);
}

// A seek clears an end of stream, so a body that ran out must end the walk before any skip.
TEST(GFXChunkReader, BodyThatRanOutFailsBeforeAnySeek)
{
    // `aaaa` claims 8 bytes but has 2. The short read leaves the stream at end, and `skip` must
    // refuse without seeking so the end-of-stream status stays and the next `next()` fails.
    MemoryStream stream(
        ByteBuilder().text("head").i32(4).i32(2).text("aaaa").i32(8).fill(2, 0).data());
    GFXChunkReader chunks(stream);
    ASSERT_TRUE(chunks.next());
    std::int32_t word = 0;
    ASSERT_TRUE(stream.readInt32(&word));
    ASSERT_TRUE(chunks.takeHead(word));
    ASSERT_TRUE(chunks.next());
    std::uint8_t body[8];
    EXPECT_FALSE(stream.readBytes(8, body));
    EXPECT_FALSE(chunks.skip());
    EXPECT_EQ(stream.getStatus(), STREAM_EOS);
    EXPECT_FALSE(chunks.next());
    EXPECT_FALSE(chunks.complete());
}

TEST(GFXChunkReader, SkipToMovesRelativeToTheBodyAndNeverBackwards)
{
    // The `aaaa` body starts at byte 20: 8 for the head tag and size, 4 for its word, and 8 for
    // `aaaa` and its size. So `skipTo(8)` lands on 28.
    const std::vector<std::uint8_t> bytes =
        ByteBuilder().text("head").i32(4).i32(2).text("aaaa").i32(12).fill(12, 0).data();
    {
        MemoryStream stream(bytes);
        GFXChunkReader chunks(stream);
        ASSERT_TRUE(chunks.next());
        ASSERT_TRUE(chunks.skip());
        ASSERT_TRUE(chunks.next());
        ASSERT_TRUE(chunks.skipTo(8));
        EXPECT_EQ(stream.getPosition(), 20 + 8);
    }
    {
        MemoryStream stream(bytes);
        GFXChunkReader chunks(stream);
        ASSERT_TRUE(chunks.next());
        ASSERT_TRUE(chunks.skip());
        ASSERT_TRUE(chunks.next());
        // A negative target is refused, and the walk cannot go on.
        EXPECT_FALSE(chunks.skipTo(-1));
        EXPECT_FALSE(chunks.next());
    }
}

TEST(GFXChunkReader, TagsAreTheirCharactersInFileOrder)
{
    MemoryStream stream(ByteBuilder().text("QBMP").data());
    std::uint32_t tag = 0;
    // The tag read from the four bytes equals `gfxTag` of the same text.
    ASSERT_TRUE(gfxReadTag(stream, &tag));
    EXPECT_EQ(tag, gfxTag("QBMP"));
    MemoryStream out;
    ASSERT_TRUE(gfxWriteTag(out, gfxTag("head")));
    // The 16-bit word is written as the same two bytes that `ByteBuilder::u16` gives.
    ASSERT_TRUE(gfxWriteWord(out, 0x0300));
    EXPECT_EQ(out.bytes(), ByteBuilder().text("head").u16(0x300).data());
}

TEST(GFXReadBlock, ReadsBlocksLargerThanOneStep)
{
    // 3 MiB plus 17 bytes, with a pattern that varies across the block so any misplaced piece
    // shows.
    std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 17);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i ^ (i >> 11));
    MemoryStream stream(bytes);
    std::unique_ptr<std::uint8_t[]> block;
    ASSERT_EQ(gfxReadBlock(stream, static_cast<std::int32_t>(bytes.size()), &block),
              GFXReadResult::ok);
    EXPECT_EQ(std::vector<std::uint8_t>(block.get(), block.get() + bytes.size()), bytes);
}

TEST(GFXReadBlock, OverstatedSizeFailsAtTheStreamEnd)
{
    MemoryStream stream(std::vector<std::uint8_t>(100, 1));
    std::unique_ptr<std::uint8_t[]> block;
    // A size of 0x7FFFFFF0 against 100 bytes fails as `streamFailed`, leaves `block` null, and
    // leaves the stream at end.
    EXPECT_EQ(gfxReadBlock(stream, 0x7FFFFFF0, &block), GFXReadResult::streamFailed);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(stream.getStatus(), STREAM_EOS);
}

} // namespace
