// Bitmap arrays: the index map's search, the engine bitmap-array file read and written byte
// for byte, and a reader that takes hostile files.
#include "g_barray.h"

#include "assertlog.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "fatals.h"
#include "g_bitmap_files.h"
#include "g_chunk.h"
#include "memstream.h"
#include "tempdir.h"
#include "win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace gfxfiles;
using ::testing::HasSubstr;

// The message of the fatal assertion that f raises, "" when it raises none; fatal assertions
// are handled afterwards as they were before.
std::string fatalOf(const std::function<void()>& f)
{
    return fatalText(f);
}

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    // Assembles four bytes little-endian, so bytes 01 02 03 04 give 0x04030201. The top byte is
    // widened to 32 bits before its shift because a byte promoted to int and shifted left by 24
    // can overflow int. The caller must keep offset + 3 inside the vector.
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// Entry i of a fixture array: a bitmap of (2 + i) x (1 + i), transparent on odd entries.
std::vector<std::uint8_t> entryFile(int i, bool palette)
{
    // Entry 0 is 2 x 1 and entry 2 is 4 x 3. Only the low bit of i joins the flags, so entries
    // alternate between two flag sets.
    return bitmapFile(2 + i, 1 + i, GFX_BMP_OWNSBITS | (i & 1), palette);
}

// Describes a fixture array for arrayFile. The default {} gives three entries with no palettes and
// no "user" or "rmap" chunk.
struct ArraySpec
{
    int count = 3;
    std::vector<std::uint8_t> user = {}; // empty: no "user" chunk
    std::vector<std::int32_t> map = {};  // empty: no "rmap" chunk
    bool palettes = false;
};

// An engine bitmap-array file as the writer lays it out.
std::vector<std::uint8_t> arrayFile(const ArraySpec& s)
{
    std::vector<std::vector<std::uint8_t>> entries;
    // The 16 is the fixed part of the save size. FreeEmptiesTheArray shows an emptied array
    // reporting exactly this.
    std::uint32_t saveSize = 16;
    for (int i = 0; i < s.count; ++i)
    {
        entries.push_back(entryFile(i, s.palettes));
        // The word at offset 4 of each entry file is taken as that entry's own save size and added
        // as it stands.
        saveSize += u32At(entries.back(), 4);
    }
    if (!s.user.empty())
        saveSize += static_cast<std::uint32_t>(s.user.size() + 8);
    if (!s.map.empty())
        saveSize += static_cast<std::uint32_t>(s.map.size() * 4 + 8);
    // The default spec has 3 chunks. With both user data and a map it has 5, as
    // HeadWordCountsTheUserAndMapChunks reads back.
    const int chunks = s.count + (s.user.empty() ? 0 : 1) + (s.map.empty() ? 0 : 1);
    ByteBuilder b;
    // The head chunk is 8 bytes long and holds the chunk count, then the entry count. A version of
    // 0 sits in the chunk word's top byte, as the "version 1" case of RejectedFilesSayWhy shows.
    b.text("QBMA").u32(saveSize).text("head").i32(8).i32(chunks).i32(s.count);
    if (!s.user.empty())
        b.text("user").u32(static_cast<std::uint32_t>(s.user.size())).bytes(s.user);
    if (!s.map.empty())
    {
        // The "rmap" length is in bytes, 4 per index, so a map of {32, 33, 65} gives 12.
        b.text("rmap").u32(static_cast<std::uint32_t>(s.map.size() * 4));
        for (std::int32_t index : s.map)
            b.i32(index);
    }
    // Entries come last, after head, user and rmap. This is the order write is expected to
    // reproduce byte for byte.
    for (const std::vector<std::uint8_t>& e : entries)
        b.bytes(e);
    return b.data();
}

std::vector<std::uint8_t> userBytes(std::size_t size)
{
    // Byte i is 0xA0 + i, so a value gives its offset. With a userSize of 4, 0xA4 is the first
    // byte of the block at position 1.
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(0xA0 + i));
    return out;
}

std::unique_ptr<GFXBitmapArray> readBytes(const std::vector<std::uint8_t>& bytes, int flags)
{
    MemoryStream stream(bytes);
    // A failed read shows up as a null result, which the hostile-file cases check for.
    return GFXBitmapArray::create(&stream, flags);
}

std::vector<std::uint8_t> written(GFXBitmapArray& array, int flags)
{
    MemoryStream out;
    // A write that fails is reported here, but the bytes written so far are still returned for
    // comparison.
    EXPECT_TRUE(array.write(out, flags));
    return out.bytes();
}

// The visible pixels of entry i are those of its fixture bitmap.
void expectEntryPixels(const GFXBitmap& bmp, int i)
{
    // These ASSERTs leave only this helper. The calling test goes on to its next check.
    ASSERT_EQ(bmp.width, 2 + i);
    ASSERT_EQ(bmp.height, 1 + i);
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x)
            ASSERT_EQ(*bmp.getAddress(x, y), pixel(x, y)) << "entry " << i;
}

// An array of count fresh bitmaps, each filled with its own value.
std::unique_ptr<GFXBitmapArray> madeArray(int count)
{
    auto array = std::make_unique<GFXBitmapArray>();
    array->count = count;
    // The array has no rmap and no user data, so getRealIndex takes indices as positions.
    array->bitmaps = std::make_unique<std::unique_ptr<GFXBitmap>[]>(count);
    for (int i = 0; i < count; ++i)
    {
        // Each bitmap is 4 x 2 at 8 bits, so the fill of 8 bytes covers its bits. A save size of 8
        // + 32 per entry is expected from this in HeadWordCountsTheUserAndMapChunks.
        array->bitmaps[i] = GFXBitmap::create(4, 2, 8);
        // Entry i is filled with i + 1, so no two entries hold the same bits.
        std::fill(array->bitmaps[i]->bits, array->bitmaps[i]->bits + 8,
                  static_cast<std::uint8_t>(i + 1));
    }
    return array;
}

class GFXBitmapArrayTest : public ::testing::Test
{
protected:
    // Fatal assertions show their box (answered by a BoxRecorder where a case expects one)
    // unless fatalOf catches them; the logger's switch is put back afterwards.
    GFXBitmapArrayTest() { AssertLog::setThrowOnFatal(false); }
    // Restores the throw-on-fatal setting that was in force before the test.
    ~GFXBitmapArrayTest() override { AssertLog::setThrowOnFatal(fWasThrowing); }

    // Member initializers run before the constructor body, so this captures the setting before the
    // constructor turns throwing off.
    bool fWasThrowing = AssertLog::throwsOnFatal();
    // Gives each test its own folder for by-name files, plus the assertion log that
    // TempDir::assertLog returns.
    TempDir dir{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
};

// ---- the index map ----

TEST_F(GFXBitmapArrayTest, GetRealIndexSearchesTheMap)
{
    std::unique_ptr<GFXBitmapArray> array = madeArray(3);
    // The map is ascending. Position p holds the index that callers use for the bitmap at p.
    array->rmap = std::make_unique<std::int32_t[]>(3);
    array->rmap[0] = 32;
    array->rmap[1] = 33;
    array->rmap[2] = 65;
    struct Case
    {
        int index;
        int position;
        std::string fatal;
    };
    const Case cases[] = {
        {32, 0, ""},
        {33, 1, ""},
        {65, 2, ""},
        {34, 0, "GFXBitmapArray::getRealIndex: Requested index (34) does not exist in array"},
        {31, 0, "GFXBitmapArray::getRealIndex: Requested index (31) does not exist in array"},
        {66, 0, "GFXBitmapArray::getRealIndex: Requested index (66) does not exist in array"},
        {-1, 0, "GFXBitmapArray::getRealIndex: in_index out of range"},
    };
    for (const Case& c : cases)
    {
        // fatalOf catches the fatal here, so only its message is checked. The box recorder made on
        // the next line answers the repeat of the same call instead.
        EXPECT_EQ(fatalOf([&] { (void)array->getRealIndex(c.index); }), c.fatal) << c.index;
        BoxRecorder boxes(IDRETRY); // Retry: the check returns and the call goes on
        // Under Retry, an index missing from the map falls back to position 0. A negative one
        // falls back to position 0 too.
        EXPECT_EQ(array->getRealIndex(c.index), c.position) << c.index;
        // getBitmap resolves the index the same way as getRealIndex, so it lands on the same
        // position.
        EXPECT_EQ(array->getBitmap(c.index), array->bitmaps[c.position].get()) << c.index;
    }
}

TEST_F(GFXBitmapArrayTest, WithoutAMapTheIndexIsThePositionWhateverTheCount)
{
    // Entries of 2 bytes of user data each; a position at or past count has no bitmap and no
    // user data, and only a negative index is refused.
    struct Case
    {
        int count;
        int index;
        int position;
        bool held;
        std::string fatal;
    };
    const Case cases[] = {
        {8, 7, 7, true, ""},
        {3, 7, 7, false, ""},
        {3, 3, 3, false, ""},
        {3, 2, 2, true, ""},
        {0, 7, 7, false, ""},
        {0, 0, 0, false, ""},
        {3, INT32_MAX, INT32_MAX, false, ""},
        {3, -1, 0, true, "GFXBitmapArray::getRealIndex: in_index out of range"},
        {0, -1, 0, false, "GFXBitmapArray::getRealIndex: in_index out of range"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<GFXBitmapArray> array = madeArray(c.count);
        array->userSize = 2;
        // Sized 2 x count + 1, so an array of no entries still gets a buffer. It is never read,
        // because no position is held.
        array->userData = std::make_unique<std::uint8_t[]>(std::size_t{2} * c.count + 1);
        const std::string what =
            "count " + std::to_string(c.count) + " index " + std::to_string(c.index);
        EXPECT_EQ(fatalOf([&] { (void)array->getRealIndex(c.index); }), c.fatal) << what;
        EXPECT_EQ(fatalOf([&] { (void)array->getBitmap(c.index); }), c.fatal) << what;
        EXPECT_EQ(fatalOf([&] { (void)array->getUserData(c.index); }), c.fatal) << what;
        BoxRecorder boxes(IDRETRY); // Retry: the check returns and the call goes on
        EXPECT_EQ(array->getRealIndex(c.index), c.position) << what;
        // A position at or past count gives null rather than a read past the array. The INT32_MAX
        // case relies on this.
        EXPECT_EQ(array->getBitmap(c.index), c.held ? array->bitmaps[c.position].get() : nullptr)
            << what;
        EXPECT_EQ(array->getUserData(c.index),
                  c.held ? array->userData.get() + 2 * c.position : nullptr)
            << what;
        // A negative index raises one box per call, so getBitmap and getUserData each report it
        // once rather than twice.
        EXPECT_EQ(boxes.boxes.size(), c.fatal.empty() ? 0u : 3u) << what;
    }
}

TEST_F(GFXBitmapArrayTest, UserDataBlocksBelongToTheirEntries)
{
    std::unique_ptr<GFXBitmapArray> array =
        readBytes(arrayFile({.user = userBytes(12), .map = {32, 33, 65}}), GFX_BMP_READ_PALETTE);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->userSize, 4);
    EXPECT_EQ(array->getUserData(32), array->userData.get());
    EXPECT_EQ(array->getUserData(65), array->userData.get() + 8);
    EXPECT_EQ(*array->getUserData(33), 0xA4);

    std::unique_ptr<GFXBitmapArray> noUser = readBytes(arrayFile({}), 0);
    ASSERT_NE(noUser, nullptr);
    // Without a "user" chunk, getUserData gives null even for an index that has a bitmap.
    EXPECT_EQ(noUser->getUserData(1), nullptr);
}

TEST_F(GFXBitmapArrayTest, FreeEmptiesTheArray)
{
    std::unique_ptr<GFXBitmapArray> array =
        readBytes(arrayFile({.user = userBytes(6), .map = {1, 2, 3}}), 0);
    ASSERT_NE(array, nullptr);
    // free must also drop the map. Otherwise the getBitmap(1) below would search the old map and
    // raise a fatal for a missing index.
    array->free();
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(array->userSize, 0);
    EXPECT_EQ(array->bitmaps, nullptr);
    EXPECT_EQ(array->userData, nullptr);
    EXPECT_EQ(array->rmap, nullptr);
    EXPECT_EQ(fatalOf([&] { (void)array->getBitmap(1); }), ""); // no map: position 1
    EXPECT_EQ(array->getBitmap(1), nullptr);
    EXPECT_EQ(array->getUserData(1), nullptr);
    // Only the fixed 16 remains once the entries, user data and map are gone.
    EXPECT_EQ(array->getSaveSize(), 16);
}

// ---- the file ----

TEST_F(GFXBitmapArrayTest, FileRoundTripsByteForByte)
{
    struct Case
    {
        const char* what;
        ArraySpec in;
        int flags;
        ArraySpec out;
    };
    const ArraySpec both{.user = userBytes(12), .map = {32, 33, 65}};
    const Case cases[] = {
        {"entries only", {}, 0, {}},
        {"no entries", {.count = 0}, 0, {.count = 0}},
        {"user data", {.user = userBytes(6)}, 0, {.user = userBytes(6)}},
        {"index map", {.count = 2, .map = {7, 9}}, 0, {.count = 2, .map = {7, 9}}},
        {"user data and index map", both, 0, both},
        {"entry palettes kept", {.palettes = true}, GFX_BMP_READ_PALETTE, {.palettes = true}},
        {"entry palettes dropped", {.palettes = true}, 0, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> in = arrayFile(c.in);
        const std::vector<std::uint8_t> out = arrayFile(c.out);
        std::unique_ptr<GFXBitmapArray> array = readBytes(in, c.flags);
        ASSERT_NE(array, nullptr) << c.what;
        ASSERT_EQ(array->count, c.in.count) << c.what;
        for (int i = 0; i < array->count; ++i)
        {
            expectEntryPixels(*array->bitmaps[i], i);
            EXPECT_EQ(array->bitmaps[i]->palette != nullptr, c.out.palettes) << c.what;
        }
        // The output is compared with the file the fixture builder would make for c.out. This
        // covers chunk order, lengths and every entry byte.
        EXPECT_EQ(written(*array, c.flags), out) << c.what;
        // getSaveSize must agree with the save size word that the expected file carries at offset
        // 4.
        EXPECT_EQ(static_cast<std::uint32_t>(array->getSaveSize()), u32At(out, 4)) << c.what;
    }
}

TEST_F(GFXBitmapArrayTest, HeadWordCountsTheUserAndMapChunks)
{
    std::unique_ptr<GFXBitmapArray> array = madeArray(3);
    array->userSize = 4;
    // Three entries with a userSize of 4 need 12 bytes, which makes the "user" length of 12
    // checked below.
    array->userData = std::make_unique<std::uint8_t[]>(12);
    array->rmap = std::make_unique<std::int32_t[]>(3);
    for (int i = 0; i < 3; ++i)
        array->rmap[i] = 10 + i;
    const std::vector<std::uint8_t> bytes = written(*array, 0);
    // The offsets follow the write order. Offset 0 holds "QBMA", 4 the save size, 8 to 23 the head
    // chunk, 24 the user tag and 28 its length. The 12 user bytes fill 32 to 43, "rmap" sits at 44
    // with its length at 48, and the indices fill 52 to 63.
    EXPECT_EQ(u32At(bytes, 8), gfxTag("head"));
    EXPECT_EQ(u32At(bytes, 12), 8u);
    EXPECT_EQ(u32At(bytes, 16), 5u); // version 0, 3 entries + "user" + "rmap"
    EXPECT_EQ(u32At(bytes, 20), 3u);
    EXPECT_EQ(u32At(bytes, 24), gfxTag("user"));
    EXPECT_EQ(u32At(bytes, 28), 12u);
    EXPECT_EQ(u32At(bytes, 44), gfxTag("rmap"));
    EXPECT_EQ(u32At(bytes, 48), 12u);
    EXPECT_EQ(u32At(bytes, 60), 12u); // rmap[2]
    // The first entry starts right after the map, at offset 64.
    EXPECT_EQ(u32At(bytes, 64), gfxTag("QBMP"));
    // 16 + (12 + 8) + (12 + 8) + 3 x (8 + 32)
    EXPECT_EQ(array->getSaveSize(), 176);
    EXPECT_EQ(u32At(bytes, 4), 176u);
}

TEST_F(GFXBitmapArrayTest, ChunksMayComeInAnyOrderAndUnknownOnesArePassedOver)
{
    ByteBuilder b;
    // The "user" chunk comes before "head", and the QBMA save size is 0. A reader that refused
    // either would fail this case.
    b.text("QBMA").u32(0).text("user").u32(4).u32(0x04030201);
    b.text("head").i32(8).i32(5).i32(2);
    b.text("rmap").u32(8).i32(3).i32(4);
    // The unknown "note" chunk sits between two entries. Its 3 bytes of body must be skipped by
    // its length for the second entry to be found.
    b.bytes(entryFile(0, false)).text("note").u32(3).fill(3, 0x55).bytes(entryFile(1, false));
    // A zero-length unknown chunk at the very end is passed over as well.
    b.text("zero").u32(0);
    std::unique_ptr<GFXBitmapArray> array = readBytes(b.data(), 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count, 2);
    // Four bytes of user data over 2 entries give a userSize of 2.
    EXPECT_EQ(array->userSize, 2);
    // Index 4 is map position 1, whose block starts at byte 2. The little-endian word 0x04030201
    // has 0x03 there.
    EXPECT_EQ(*array->getUserData(4), 0x03);
    expectEntryPixels(*array->getBitmap(3), 0);
    expectEntryPixels(*array->getBitmap(4), 1);
}

TEST_F(GFXBitmapArrayTest, ByNameRoundTripKeepsEverything)
{
    std::unique_ptr<GFXBitmapArray> array =
        readBytes(arrayFile({.user = userBytes(9), .map = {1, 5, 6}, .palettes = true}),
                  GFX_BMP_READ_PALETTE);
    ASSERT_NE(array, nullptr);
    const std::string path = dir.file("glyphs.qba");
    // Palettes read with GFX_BMP_READ_PALETTE are held by the bitmaps, and this write keeps them.
    // The file below equals the palette fixture.
    ASSERT_TRUE(array->write(path.c_str(), 0));
    std::unique_ptr<GFXBitmapArray> again = GFXBitmapArray::create(path.c_str(), 1);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->count, 3);
    // Nine bytes over 3 entries give a userSize of 3.
    EXPECT_EQ(again->userSize, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(again->userData.get(), again->userData.get() + 9),
              userBytes(9));
    EXPECT_EQ(again->rmap[1], 5);
    for (int i = 0; i < 3; ++i)
    {
        expectEntryPixels(*again->bitmaps[i], i);
        ASSERT_NE(again->bitmaps[i]->palette, nullptr);
        EXPECT_EQ(again->bitmaps[i]->palette->palPalEntry[9].peGreen, entryGreen(9));
    }
    EXPECT_EQ(readWholeFile(path),
              arrayFile({.user = userBytes(9), .map = {1, 5, 6}, .palettes = true}));
}

TEST_F(GFXBitmapArrayTest, ByNameFailuresAreWarnings)
{
    GFXBitmapArray array;
    // A missing file fails the load and create with a warning in the log, not a fatal assertion.
    EXPECT_FALSE(array.load("missing.qba", 0));
    EXPECT_EQ(GFXBitmapArray::create("missing.qba", 0), nullptr);
    EXPECT_THAT(TempDir::assertLog(),
                HasSubstr("GFXBitmapArray::load: Unable to open file missing.qba, CreateFile for "
                          "reading failed."));
    // A path in a folder that does not exist makes write return false with a logged warning.
    EXPECT_FALSE(array.write("no/such/folder.qba", 0));
    EXPECT_THAT(TempDir::assertLog(),
                HasSubstr("GFXBitmapArray::write: failed to open file no/such/folder.qba"));
}

TEST_F(GFXBitmapArrayTest, WriteRefusesAMissingBitmap)
{
    std::unique_ptr<GFXBitmapArray> array = madeArray(2);
    // Leaves position 1 empty. Both the size computation and the writer must notice it.
    array->bitmaps[1].reset();
    EXPECT_EQ(fatalOf([&] { (void)array->getSaveSize(); }),
              "GFXBitmapArray::getSaveSize: NULL bitmap pointer in array.");
    MemoryStream out;
    EXPECT_EQ(fatalOf([&] { (void)array->write(out, 0); }),
              "GFXBitmapArray::write: NULL bitmap pointer in array.");
    BoxRecorder boxes(IDRETRY);
    // Under Retry the write still fails. The empty stream shows the check happens before any byte
    // goes out.
    EXPECT_FALSE(array->write(out, 0));
    EXPECT_TRUE(out.bytes().empty());
}

// ---- hostile files ----

TEST_F(GFXBitmapArrayTest, RejectedFilesSayWhy)
{
    // withHead builds a file whose head chunk claims size bytes. A claim over 8 is padded with
    // zeros so the body is whole and only the size is wrong.
    auto withHead = [](std::int32_t size, std::int32_t headWord, std::int32_t count, int entries)
    {
        ByteBuilder b;
        b.text("QBMA").u32(0).text("head").i32(size).i32(headWord).i32(count);
        if (size > 8)
            b.fill(static_cast<std::size_t>(size - 8), 0);
        for (int i = 0; i < entries; ++i)
            b.bytes(entryFile(i, false));
        return b.data();
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* warning;
    };
    const Case cases[] = {
        {"a font file", ByteBuilder().text("QFNT").u32(0).text("head").data(),
         "GFXBitmapArray::read: not a GFXBitmapArray."},
        {"head of 12 bytes", withHead(12, 1, 1, 1),
         "GFXBitmapArray::read: Header size different than expected."},
        {"version 1", withHead(8, 0x01000001, 1, 1),
         "GFXBitmapArray::read: incorrect file version."},
        {"head claims 2, file holds 3", withHead(8, 3, 2, 3),
         "GFXBitmapArray::read: more bitmaps in array file than header claimed."},
        {"an entry before head",
         ByteBuilder().text("QBMA").u32(0).bytes(entryFile(0, false)).data(),
         "GFXBitmapArray::read: more bitmaps in array file than header claimed."},
        {"head claims 3, chunks stop after 2", withHead(8, 2, 3, 3),
         "GFXBitmapArray::read: bitmaps in array file does not match header."},
    };
    for (const Case& c : cases)
    {
        GFXBitmapArray array;
        MemoryStream stream(c.bytes);
        EXPECT_FALSE(array.read(stream, 0)) << c.what;
        // Each warning is logged after a CRLF and two spaces.
        EXPECT_THAT(TempDir::assertLog(), HasSubstr(std::string("\r\n  ") + c.warning)) << c.what;
        // A rejected file leaves the array with no entries and no bitmap storage.
        EXPECT_EQ(array.count, 0) << c.what;
        EXPECT_EQ(array.bitmaps, nullptr) << c.what;
    }
}

TEST_F(GFXBitmapArrayTest, InconsistentFilesFail)
{
    // A 3 x 2 bitmap whose data chunk is a byte short of its two rows of 4.
    const std::vector<std::uint8_t> shortEntry = ByteBuilder()
                                                     .text("QBMP")
                                                     .u32(0)
                                                     .text("head")
                                                     .i32(20)
                                                     .i32(1)
                                                     .i32(3)
                                                     .i32(2)
                                                     .i32(8)
                                                     .i32(0)
                                                     .text("data")
                                                     .u32(7)
                                                     .fill(7, 1)
                                                     .data();
    // file sets the chunk word to the number of chunks given, with version 0, and puts the entry
    // count after it.
    auto file = [](std::int32_t count, const std::vector<std::vector<std::uint8_t>>& chunks)
    {
        ByteBuilder b;
        b.text("QBMA").u32(0).text("head").i32(8).i32(static_cast<std::int32_t>(chunks.size()));
        b.i32(count);
        for (const std::vector<std::uint8_t>& c : chunks)
            b.bytes(c);
        return b.data();
    };
    // chunk wraps body in its tag and a length word equal to the body size.
    auto chunk = [](const char* tag, std::vector<std::uint8_t> body) {
        return ByteBuilder()
            .text(tag)
            .u32(static_cast<std::uint32_t>(body.size()))
            .bytes(body)
            .data();
    };
    const std::vector<std::uint8_t> e0 = entryFile(0, false);
    const std::vector<std::uint8_t> e1 = entryFile(1, false);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // A map must hold exactly one index per entry, in whole 4-byte words. The indices must not go
    // down, and none may be negative. User data must split evenly over at least one entry.
    const Case cases[] = {
        {"index map of 2 for 3 entries",
         file(3, {chunk("rmap", std::vector<std::uint8_t>(8)), e0, e0, e0})},
        {"index map of 4 for 3 entries",
         file(3, {chunk("rmap", std::vector<std::uint8_t>(16)), e0, e0, e0})},
        {"index map of 13 bytes",
         file(3, {chunk("rmap", std::vector<std::uint8_t>(13)), e0, e0, e0})},
        {"index map out of order",
         file(3, {ByteBuilder().text("rmap").u32(12).i32(5).i32(3).i32(9).data(), e0, e0, e0})},
        {"index map naming a negative index",
         file(3, {ByteBuilder().text("rmap").u32(12).i32(-2).i32(3).i32(9).data(), e0, e0, e0})},
        {"user data that does not split by 3", file(3, {chunk("user", userBytes(10)), e0, e0, e0})},
        {"user data in an array of no entries", file(0, {chunk("user", userBytes(4))})},
        {"an entry that fails", file(2, {e0, shortEntry})},
        {"an entry that fails, then a good one", file(3, {e0, shortEntry, e1})},
        {"negative count", file(-1, {})},
        {"count far past the file", file(0x7FFFFFFF, {e0, e1})},
        {"a second head", file(1, {ByteBuilder().text("head").i32(8).i32(1).i32(1).data(), e0})},
    };
    for (const Case& c : cases)
    {
        GFXBitmapArray array;
        MemoryStream stream(c.bytes);
        EXPECT_FALSE(array.read(stream, 0)) << c.what;
        EXPECT_EQ(array.count, 0) << c.what;
        EXPECT_EQ(array.bitmaps, nullptr) << c.what;
        // A failed read must also drop any user data or map it had read before the fault.
        EXPECT_EQ(array.userData, nullptr) << c.what;
        EXPECT_EQ(array.rmap, nullptr) << c.what;
    }
    // The same files with their faults mended do read.
    EXPECT_NE(readBytes(file(3, {chunk("rmap", std::vector<std::uint8_t>(12)), e0, e0, e0}), 0),
              nullptr);
    EXPECT_NE(readBytes(file(2, {chunk("user", userBytes(10)), e0, e1}), 0), nullptr);
    EXPECT_NE(readBytes(file(2, {e0, e1}), 0), nullptr);
    std::unique_ptr<GFXBitmapArray> repeated = readBytes(
        file(3, {ByteBuilder().text("rmap").u32(12).i32(3).i32(3).i32(9).data(), e0, e1, e0}), 0);
    ASSERT_NE(repeated, nullptr); // an index named twice is still found
    // The search still finds 9 at position 2 past the repeated 3.
    EXPECT_EQ(repeated->getRealIndex(9), 2);
}

TEST_F(GFXBitmapArrayTest, EveryCutOfEveryFixtureFailsCleanly)
{
    const std::vector<std::vector<std::uint8_t>> fixtures = {
        arrayFile({}),
        arrayFile({.user = userBytes(12), .map = {32, 33, 65}}),
        arrayFile({.count = 2, .map = {1, 2}, .palettes = true}),
    };
    for (const std::vector<std::uint8_t>& full : fixtures)
    {
        for (int flags : {0, GFX_BMP_READ_PALETTE})
        {
            // The whole fixture must read with each flag setting. Then every failure below comes
            // from the cut alone.
            ASSERT_NE(readBytes(full, flags), nullptr);
            for (std::size_t length = 0; length < full.size(); ++length)
            {
                GFXBitmapArray array;
                // The stream holds only the first length bytes of the fixture, from an empty
                // stream up to one byte short.
                MemoryStream stream(full, length);
                // Every shortened file must be refused, and the array must be left empty after
                // each one.
                ASSERT_FALSE(array.read(stream, flags)) << "cut at " << length;
                EXPECT_EQ(array.count, 0);
                EXPECT_EQ(array.bitmaps, nullptr);
            }
        }
    }
}

} // namespace
