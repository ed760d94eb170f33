// Materials and material lists: the ".zml" bytes, locking, draw types, texture transforms,
// hostile files and the lifetime rules.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "assertlog.h"
#include "fatals.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "memstream.h"
#include "tempdir.h"
#include "win32.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vxstate.h"
#include "vx_mat.h"
#include "vx_rendi.h"
#include "vx_search.h"
#include "vx_txman.h"

namespace
{

// ---- hand-built items -------------------------------------------------------------------

struct StoredMaterial
{
    // These are the fields in the order materialBody writes them: seven 32-bit words, then the
    // name length and the name bytes.
    int32_t type = VX_MAT_NULL;
    int32_t reserved1 = 0;
    int32_t lighting = VX_LIGHT_UNLIT;
    int32_t reserved2 = 0;
    int32_t paletteIndex = 0;
    int32_t rgb = 0;
    int32_t flags = 0;
    std::string name; // stored with a terminating zero unless unterminated
    bool unterminated = false;
    // Any other value is written as the length field whatever bytes follow, which is how the
    // hostile cases misstate it.
    int32_t nameLength = -2; // -2: the length the name's bytes give
};

// Writes 28 bytes of fields, a 4-byte length, then the name bytes. For example, "brick" plus its
// terminator is 6 bytes, so the body is 28 + 4 + 6 = 38.
std::vector<uint8_t> materialBody(const StoredMaterial& m)
{
    ByteBuilder body;
    body.u32(m.type).u32(m.reserved1).u32(m.lighting).u32(m.reserved2);
    body.u32(m.paletteIndex).u32(m.rgb).u32(m.flags);
    std::string bytes = m.name;
    // An empty name writes no bytes at all, not even a terminator, so its length field is 0.
    if (!m.name.empty() && !m.unterminated)
        bytes.push_back('\0');
    body.u32(static_cast<uint32_t>(m.nameLength != -2 ? m.nameLength
                                                      : static_cast<int32_t>(bytes.size())));
    for (char c : bytes)
        body.bytes({static_cast<uint8_t>(c)});
    return body.data();
}

// Header, body, and the pad byte of an odd body; sizeField -1 gives the body's own size.
std::vector<uint8_t> item(ClassType type, const std::vector<uint8_t>& body, int32_t sizeField = -1)
{
    // The header is the class type followed by the size. A non-negative sizeField replaces the
    // real body size, so a header can misstate it.
    ByteBuilder out;
    out.u32(type).u32(
        static_cast<uint32_t>(sizeField >= 0 ? sizeField : static_cast<int32_t>(body.size())));
    std::vector<uint8_t> bytes = out.data();
    bytes.insert(bytes.end(), body.begin(), body.end());
    // An odd body gets one zero byte after it that the size field does not count. The 39-byte
    // "stone1" body becomes an item of 8 + 39 + 1 = 48 bytes.
    if (body.size() % 2 != 0)
        bytes.push_back(0);
    return bytes;
}

std::vector<uint8_t> materialItem(const StoredMaterial& m)
{
    return item(VX_CLASS_MATERIAL, materialBody(m));
}

// The list body is the material count, the detail count and then the items back to back. As the
// slot tests show, the items go level by level, so the material at index i on level l is item l *
// count + i.
std::vector<uint8_t> listFile(int32_t count, int32_t details,
                              const std::vector<std::vector<uint8_t>>& items,
                              int32_t sizeField = -1)
{
    ByteBuilder counts;
    counts.u32(static_cast<uint32_t>(count)).u32(static_cast<uint32_t>(details));
    std::vector<uint8_t> body = counts.data();
    for (const std::vector<uint8_t>& i : items)
        body.insert(body.end(), i.begin(), i.end());
    return item(VX_CLASS_MATERIAL_LIST, body, sizeField);
}

// Reads one item from the start of the bytes and owns it. The pointer is null when loadItem
// returns null.
std::unique_ptr<ClassItem> loadFrom(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    return std::unique_ptr<ClassItem>(ClassItem::loadItem(stream, 0));
}

// Stores the item, header included, into a new memory stream and returns every byte written. A
// stream that is not STREAM_OK fails the calling test.
std::vector<uint8_t> stored(const ClassItem& object)
{
    MemoryStream stream;
    object.storeItem(stream, 0);
    EXPECT_EQ(stream.getStatus(), STREAM_OK);
    return stream.bytes();
}

// Counts the slots that forEach visits and fails the test on any null slot.
int slotCount(VXMaterialList& list)
{
    int n = 0;
    list.forEach(
        [&n](VXMaterial* m)
        {
            EXPECT_NE(m, nullptr);
            n++;
        });
    return n;
}

// Every test starts with the class table registered, no texture page, its own logging folder
// and fatal assertions thrown, so that an unexpected one fails the test.
class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerVXClassesOnce();
        // Throwing makes any unexpected fatal fail the test. Tests that expect boxes turn it off
        // and answer with a BoxRecorder.
        AssertLog::setThrowOnFatal(true);
    }
    // A texture of width x height placed at a non-zero origin: a full band of 2 rows
    // above it and a 10-pixel texture to its left.
    const MapDef* placeOffsetTexture(const char* name, int width, int height)
    {
        // The band and the left strip are registered before the named texture. The transform tests
        // then assert that the texture's origin is non-zero on both axes.
        registerBitmap("band.bmp", 256, 2);
        registerBitmap("left.bmp", 10, height);
        return registerBitmap(name, width, height);
    }

    const MapDef* registerBitmap(const char* name, int width, int height)
    {
        // An 8-bit bitmap with every pixel set to 7.
        std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::create(width, height, 8);
        EXPECT_NE(bitmap, nullptr);
        std::memset(bitmap->bits, 7, static_cast<size_t>(bitmap->imageSize));
        // Returns the registered map, whose origin, extent and lock count the tests read.
        return VXTextureManager::registerTexture(name, bitmap.get());
    }

    TexturePagesScope fPages;
    SearchPathScope fSearchPath;
    TempDir fFolder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
};

// Makes m a Texture material of that name and locks it.
void lockTexture(VXMaterial& m, const char* name, int32_t flags)
{
    // Sets the stored fields directly, then locks with no palette.
    m.fType = VX_MAT_TEXTURE;
    m.fFlags = flags;
    std::strcpy(m.fName, name);
    m.lock(nullptr);
}

// ---- the file format ---------------------------------------------------------------------

// Slot s of the fixture: the 5-character name on even slots, the 6-character one on odd
// slots, palette index s so that every slot can be told apart.
StoredMaterial fixtureSlot(int s)
{
    // Six slots make two materials on three levels: slot s is material s % 2 on level s / 2. The
    // reserved words are offset by s so that a swapped or dropped slot shows.
    StoredMaterial m;
    m.type = s % 2 == 0 ? VX_MAT_TEXTURE : VX_MAT_RGB;
    m.reserved1 = 0x11223344 + s;
    // Cycling s % 3 gives each of the three lighting values on some slot.
    m.lighting = s % 3;
    m.reserved2 = static_cast<int32_t>(0xA5A5A500u) + s;
    m.paletteIndex = s;
    m.rgb = static_cast<int32_t>(0xEE302010u); // a high byte the colour does not use
    // Sets all six low flag bits, so a store that dropped any of them would differ.
    m.flags = 0x3F;
    m.name = s % 2 == 0 ? "brick" : "stone1";
    return m;
}

std::vector<std::vector<uint8_t>> fixtureItems()
{
    std::vector<std::vector<uint8_t>> items;
    for (int s = 0; s < 6; s++)
        items.push_back(materialItem(fixtureSlot(s)));
    return items;
}

TEST_F(MaterialTest, MaterialItemsOfOddAndEvenNameLengths)
{
    // "brick" gives a 38-byte body and a 46-byte item with no pad. "stone1" gives 39, odd, so its
    // 48-byte item ends in the pad byte at index 47. Byte 4 is the first byte of the size field.
    const std::vector<uint8_t> five = materialItem(fixtureSlot(0));
    const std::vector<uint8_t> six = materialItem(fixtureSlot(1));
    ASSERT_EQ(five.size(), 46u);
    EXPECT_EQ(five[4], 38);
    ASSERT_EQ(six.size(), 48u);
    EXPECT_EQ(six[4], 39);
    EXPECT_EQ(six[47], 0);

    // And the materials themselves store those bytes.
    for (const std::vector<uint8_t>& bytes : {five, six})
    {
        std::unique_ptr<ClassItem> loaded = loadFrom(bytes);
        ASSERT_NE(loaded, nullptr);
        // Loading and storing a single material gives back the same bytes, pad byte included.
        EXPECT_EQ(stored(*loaded), bytes);
    }
}

TEST_F(MaterialTest, ListOfTwoMaterialsOnThreeLevelsWritesBackTheSameBytes)
{
    const std::vector<uint8_t> file = listFile(2, 3, fixtureItems());
    // That is 8 bytes of header, 8 of counts, and three levels of one 46-byte and one 48-byte
    // item: 298 bytes.
    ASSERT_EQ(file.size(), 8u + 8u + 3u * (46u + 48u));

    std::unique_ptr<ClassItem> loaded = loadFrom(file);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->classType(), VX_CLASS_MATERIAL_LIST);
    auto& list = static_cast<VXMaterialList&>(*loaded);
    EXPECT_TRUE(list.isLoadedWhole());
    EXPECT_EQ(list.GetMaterialCount(), 2);
    EXPECT_EQ(list.GetDetailCount(), 3);
    // A loaded list starts at detail level 0.
    EXPECT_EQ(list.GetDetailLevel(), 0);

    // On level 2, material 1 is slot 2 * 2 + 1 = 5.
    list.SetDetailLevel(2);
    const VXMaterial* slot5 = list.GetMaterial(1);
    ASSERT_NE(slot5, nullptr);
    EXPECT_EQ(slot5->fPaletteIndex, 5);
    EXPECT_STREQ(slot5->fName, "stone1");
    EXPECT_EQ(slot5->fReserved1, 0x11223344 + 5);
    EXPECT_EQ(slot5->fRGB, static_cast<int32_t>(0xEE302010u));
    // operator[] answers the same slot as GetMaterial on the current level.
    EXPECT_EQ(list[1], slot5);

    // persistSize counts everything after the list's 8-byte header, including the items' pad
    // bytes.
    EXPECT_EQ(list.persistSize(), static_cast<int>(file.size()) - 8);
    EXPECT_EQ(stored(list), file);
}

TEST_F(MaterialTest, ListWhoseHeaderUndercountsItsContentLoadsTheSame)
{
    // 8 plus the material bodies alone, as some stored lists give it.
    const int32_t undercount = 8 + 3 * (38 + 39);
    std::vector<uint8_t> file = listFile(2, 3, fixtureItems(), undercount);
    std::unique_ptr<ClassItem> loaded = loadFrom(file);
    ASSERT_NE(loaded, nullptr);
    auto& list = static_cast<VXMaterialList&>(*loaded);
    EXPECT_TRUE(list.isLoadedWhole());
    EXPECT_EQ(slotCount(list), 6);
    EXPECT_EQ(stored(list), listFile(2, 3, fixtureItems()));
}

TEST_F(MaterialTest, NewMaterialsStoreOnlyZeros)
{
    ByteBuilder expected;
    // A new material stores a 32-byte body of zeros: seven zero fields and a zero name length,
    // with no name bytes.
    expected.u32(VX_CLASS_MATERIAL).u32(32).fill(32, 0);
    EXPECT_EQ(stored(VXMaterial()), expected.data());

    ByteBuilder list;
    // A 1 by 2 list holds two slots. Each is an 8-byte header plus 32 zero bytes, giving a size of
    // 8 + 2 * 40.
    list.u32(VX_CLASS_MATERIAL_LIST).u32(8 + 2 * 40).u32(1).u32(2);
    for (int i = 0; i < 2; i++)
        list.u32(VX_CLASS_MATERIAL).u32(32).fill(32, 0);
    EXPECT_EQ(stored(VXMaterialList(1, 2)), list.data());
}

// ---- hostile files -----------------------------------------------------------------------

const StoredMaterial kNext = []
{
    // Placed behind the bad material, its palette index 42 and its name show whether reading
    // resumed at the next item header.
    StoredMaterial m;
    m.type = VX_MAT_PALETTE;
    m.paletteIndex = 42;
    m.lighting = VX_LIGHT_FLAT;
    m.name = "next.bmp";
    return m;
}();

// A texture material whose length field and terminator are set by hand.
StoredMaterial badName(const std::string& name, int32_t length, bool unterminated = false)
{
    StoredMaterial m;
    m.type = VX_MAT_TEXTURE;
    m.name = name;
    m.nameLength = length;
    m.unterminated = unterminated;
    return m;
}

// Two materials on one level: the given one first, kNext second.
std::vector<uint8_t> twoMaterials(const StoredMaterial& first)
{
    return listFile(2, 1, {materialItem(first), materialItem(kNext)});
}

// Keeps only the first length bytes.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

struct BadFile
{
    const char* what;
    std::vector<uint8_t> bytes;
    bool nextMaterialLoads; // the material behind a bad one still arrives whole
};

std::vector<BadFile> badFiles()
{
    const std::vector<uint8_t> good = twoMaterials(kNext);
    // The list header and counts take 16 bytes, so this is the offset where the second material's
    // header starts.
    const size_t firstItemEnd = 16 + materialItem(kNext).size();
    ByteBuilder partBody;
    partBody.u32(1).u32(2).u32(3);
    // Each case breaks one rule. Name lengths run past the field or below zero, or a name has no
    // terminator. Counts are zero, negative or far beyond the items present. A file is cut in the
    // counts, a header, at an item edge or inside a name. An item of another class stands where a
    // material belongs.
    return {
        {"name length 21", twoMaterials(badName(std::string(20, 'a'), 21)), true},
        {"name length 1000", twoMaterials(badName(std::string(999, 'b'), 1000)), true},
        {"name length -1", twoMaterials(badName("", -1)), true},
        {"name without terminator", twoMaterials(badName("abcdef", 6, true)), true},
        {"name of 20 without terminator", twoMaterials(badName(std::string(20, 'c'), 20, true)),
         true},
        {"count 0", listFile(0, 1, {}), false},
        {"count -1", listFile(-1, 1, {materialItem(kNext)}), false},
        {"detail count 0", listFile(2, 0, {}), false},
        {"detail count -1", listFile(1, -1, {materialItem(kNext)}), false},
        {"huge counts", listFile(0x7FFFFFFF, 0x7FFFFFFF, {materialItem(kNext)}), false},
        {"huge count, two items", listFile(50000000, 1, {materialItem(kNext), materialItem(kNext)}),
         false},
        {"truncated inside the counts", cut(good, 12), false},
        {"truncated inside an item header", cut(good, firstItemEnd + 4), false},
        {"truncated at an item boundary", cut(good, firstItemEnd), false},
        {"truncated inside a name", cut(good, firstItemEnd + 8 + 32 + 3), false},
        {"nested part item",
         listFile(2, 1, {item(VX_CLASS_NULL_PART, partBody.data()), materialItem(kNext)}), true},
        {"obsolete item",
         listFile(2, 1, {item(makeClassType(VX_LIBRARY, 5), partBody.data()), materialItem(kNext)}),
         true},
    };
}

// Every bad file still loads as a list flagged not whole, with a slot for each material on each
// level. Its persistSize matches what it stores, and the stored bytes reload to the same bytes.
TEST_F(MaterialTest, BadFilesLoadAsListsThatAreNotWhole)
{
    for (const BadFile& c : badFiles())
    {
        SCOPED_TRACE(c.what);
        MemoryStream stream(c.bytes);
        std::unique_ptr<ClassItem> loaded(ClassItem::loadItem(stream, 0));
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->classType(), VX_CLASS_MATERIAL_LIST);
        auto& list = static_cast<VXMaterialList&>(*loaded);
        EXPECT_FALSE(list.isLoadedWhole());
        EXPECT_EQ(slotCount(list), list.GetMaterialCount() * list.GetDetailCount());
        EXPECT_EQ(list.persistSize(), static_cast<int>(stored(list).size()) - 8);
        // What was kept stores as a list that loads back as itself.
        MemoryStream again(stored(list));
        std::unique_ptr<ClassItem> reloaded(ClassItem::loadItem(again, 0));
        ASSERT_NE(reloaded, nullptr);
        EXPECT_EQ(stored(static_cast<VXMaterialList&>(*reloaded)), stored(list));
        // When the fault lies inside the first item only, reading stays aligned. The second
        // material arrives whole, and the stream ends at the end of the file.
        if (c.nextMaterialLoads)
        {
            const VXMaterial* next = list.GetMaterial(1);
            EXPECT_EQ(next->fPaletteIndex, 42);
            EXPECT_STREQ(next->fName, "next.bmp");
            EXPECT_TRUE(next->isLoadedWhole());
            EXPECT_EQ(stream.getPosition(), static_cast<int>(c.bytes.size()));
        }
    }
}

// A name that is too long keeps 19 characters plus the terminator. An unterminated 6-byte name
// keeps all 6, and a length of -1 gives an empty name. Each case is flagged not whole, and a
// warning is logged.
TEST_F(MaterialTest, BadNamesAreCutToTheField)
{
    struct Case
    {
        StoredMaterial material;
        const char* name;
    };
    const Case cases[] = {
        {badName(std::string(20, 'a'), 21), "aaaaaaaaaaaaaaaaaaa"},
        {badName("abcdef", 6, true), "abcdef"},
        {badName(std::string(20, 'c'), 20, true), "ccccccccccccccccccc"},
        {badName("", -1), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ClassItem> loaded = loadFrom(materialItem(c.material));
        ASSERT_NE(loaded, nullptr);
        auto& material = static_cast<VXMaterial&>(*loaded);
        EXPECT_FALSE(material.isLoadedWhole());
        EXPECT_STREQ(material.fName, c.name);
        // For a single material, persistSize leaves out the pad byte that storing adds behind an
        // odd body.
        EXPECT_EQ(material.persistSize(),
                  static_cast<int>(stored(material).size()) - 8 - material.persistSize() % 2);
    }
    EXPECT_TRUE(fFolder.logged("VXMaterial::read: Invalid name length."));
}

TEST_F(MaterialTest, NameOfTwentyBytesWithTerminatorIsWhole)
{
    // Nineteen characters plus the terminator fill the 20 bytes exactly, and that counts as whole.
    std::unique_ptr<ClassItem> loaded = loadFrom(materialItem(badName(std::string(19, 'd'), 20)));
    auto& material = static_cast<VXMaterial&>(*loaded);
    EXPECT_TRUE(material.isLoadedWhole());
    EXPECT_STREQ(material.fName, std::string(19, 'd').c_str());
}

// Removes the single byte at the offset, which shifts everything behind it.
std::vector<uint8_t> without(std::vector<uint8_t> bytes, size_t offset)
{
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

// A list is read by its content: its stored size and the pad byte behind its last material
// may run past the end of the file, and the stream merely ends there. A byte missing from
// a material's body is still a list that is not whole; it keeps the levels read whole.
TEST_F(MaterialTest, ListThatEndsBeforeItsSizeOrLastPadByteLoadsWhole)
{
    const std::vector<uint8_t> exact = listFile(2, 3, fixtureItems());
    // The header's size is raised 100 bytes past the real file.
    const std::vector<uint8_t> overstated =
        ByteBuilder().bytes(exact).patchU32(4, static_cast<uint32_t>(exact.size()) + 100).data();
    // Slot 5 has an odd body, so the file's last byte is its pad; its body starts at 258.
    ASSERT_EQ(exact.size(), 298u);
    ASSERT_EQ(exact.back(), 0);
    // Slot 5's body starts at 258, and its palette index is the fifth word, at 258 + 16.
    const size_t lastPaletteIndex = 258 + 16;
    const std::vector<uint8_t> unpadded = cut(exact, exact.size() - 1);
    const std::vector<uint8_t> both = cut(overstated, overstated.size() - 1);

    // The header has size 0, one material and three levels. Level 0 is kNext, whole. Level 1 has
    // an unterminated name. Level 2 is cut after 20 bytes of its item, so only level 0 counts as
    // read whole.
    ByteBuilder badThenCut;
    badThenCut.u32(VX_CLASS_MATERIAL_LIST).u32(0).u32(1).u32(3);
    badThenCut.bytes(materialItem(kNext)).bytes(materialItem(badName("abcdef", 6, true)));
    badThenCut.bytes(cut(materialItem(kNext), 20));

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool whole;
        int levels;
    };
    const Case cases[] = {
        {"header overstates the size", overstated, true, 3},
        {"last pad byte missing", unpadded, true, 3},
        {"overstated and last pad byte missing", both, true, 3},
        {"byte cut from the last body", without(overstated, lastPaletteIndex), false, 2},
        {"byte cut from the last unpadded body", without(unpadded, lastPaletteIndex), false, 2},
        {"byte cut from the last name", without(unpadded, 258 + 32 + 2), false, 2},
        {"stream ends behind a level with a bad material", badThenCut.data(), false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryStream stream(c.bytes);
        std::unique_ptr<ClassItem> loaded(ClassItem::loadItem(stream, 0));
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->classType(), VX_CLASS_MATERIAL_LIST);
        auto& list = static_cast<VXMaterialList&>(*loaded);
        // Every case reads up to the end of the stream, so the status ends as STREAM_EOS.
        EXPECT_EQ(stream.getStatus(), STREAM_EOS);
        EXPECT_EQ(list.isLoadedWhole(), c.whole);
        EXPECT_EQ(list.GetDetailCount(), c.levels);
        EXPECT_EQ(slotCount(list), list.GetMaterialCount() * c.levels);
        if (c.whole)
        {
            // A list that loads whole stores the exact file: the correct size and the last pad
            // byte are written back.
            EXPECT_EQ(stored(list), exact);
        }
        else if (c.levels > 0)
        {
            // With two levels kept, material 0 on level 0 is slot 0, with index 0. With one level
            // kept, it is kNext, with 42.
            EXPECT_EQ(list.GetMaterial(0)->fPaletteIndex, c.levels == 2 ? 0 : 42);
        }
    }
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode so that the bytes reach the file unchanged.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Every bad file on disk makes load return null. Whatever path load uses while reading, the
// caller's "elsewhere" is back afterwards.
TEST_F(MaterialTest, LoadRefusesBadFilesAndRestoresTheSearchPath)
{
    std::filesystem::create_directory(std::filesystem::path(fFolder.path()) / "lists");
    VXSetSearchPath("elsewhere");
    for (const BadFile& c : badFiles())
    {
        SCOPED_TRACE(c.what);
        writeFile(std::filesystem::path(fFolder.path()) / "lists" / "bad.zml", c.bytes);
        EXPECT_EQ(
            VXMaterialList::load(
                (std::filesystem::path(fFolder.path()) / "lists" / "bad.zml").c_str(), nullptr),
            nullptr);
        EXPECT_STREQ(VXGetSearchPath(), "elsewhere");
    }
}

// Colour 0x302010 is red 0x10, green 0x20, blue 0x30, which is entry 77. After load, the material
// holds that index, has its flags cleared and draws solid. The list comes back locked once, so it
// must be unlocked.
TEST_F(MaterialTest, LoadReturnsTheListLocked)
{
    std::unique_ptr<GFXPalette> palette = std::make_unique<GFXPalette>();
    palette->palPalEntry[77] = {0x10, 0x20, 0x30, 0};
    StoredMaterial rgb;
    rgb.type = VX_MAT_RGB;
    rgb.rgb = 0x302010;
    rgb.flags = VX_TEX_PERSPECTIVE;
    std::filesystem::create_directory(std::filesystem::path(fFolder.path()) / "lists");
    writeFile(std::filesystem::path(fFolder.path()) / "lists" / "good.zml", twoMaterials(rgb));
    VXSetSearchPath("elsewhere");

    std::unique_ptr<VXMaterialList> list(VXMaterialList::load(
        (std::filesystem::path(fFolder.path()) / "lists" / "good.zml").c_str(), palette.get()));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(VXGetSearchPath(), "elsewhere");
    VXMaterial* material = list->GetMaterial(0);
    EXPECT_EQ(material->fLockCount, 1);
    EXPECT_EQ(material->fPaletteIndex, 77);
    EXPECT_EQ(material->fFlags, 0);
    EXPECT_EQ(material->getDrawType(), VX_DRAW_SOLID);
    list->unlock();
}

// Retry lets each load go on. A missing file gives null with no box. A single material instead of
// a list raises "not a material list". An empty file raises "error reading stream" as its last
// box.
TEST_F(MaterialTest, LoadOfOtherFilesGivesNullAndRestoresTheSearchPath)
{
    std::filesystem::create_directory(std::filesystem::path(fFolder.path()) / "lists");
    writeFile(std::filesystem::path(fFolder.path()) / "lists" / "single.zml", materialItem(kNext));
    VXSetSearchPath("elsewhere");
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);

    EXPECT_EQ(
        VXMaterialList::load(
            (std::filesystem::path(fFolder.path()) / "lists" / "missing.zml").c_str(), nullptr),
        nullptr);
    EXPECT_STREQ(VXGetSearchPath(), "elsewhere");
    EXPECT_TRUE(boxes.texts().empty());

    EXPECT_EQ(
        VXMaterialList::load(
            (std::filesystem::path(fFolder.path()) / "lists" / "single.zml").c_str(), nullptr),
        nullptr);
    EXPECT_STREQ(VXGetSearchPath(), "elsewhere");
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "VXMaterialList::load: error - not a material list.");

    writeFile(std::filesystem::path(fFolder.path()) / "lists" / "empty.zml", {});
    EXPECT_EQ(VXMaterialList::load(
                  (std::filesystem::path(fFolder.path()) / "lists" / "empty.zml").c_str(), nullptr),
              nullptr);
    EXPECT_STREQ(VXGetSearchPath(), "elsewhere");
    // The empty file may add more than one box, so only the last is checked.
    ASSERT_GE(boxes.texts().size(), 2u);
    EXPECT_EQ(boxes.texts().back(), "VXMaterialList::load: error reading stream.");
}

// ---- draw types --------------------------------------------------------------------------

TEST_F(MaterialTest, DrawTypeOfEveryTypePerspectiveAndLighting)
{
    // Null draws 0. Palette and RGB draw 1 to 3 by lighting, whether or not Perspective is set.
    // Texture draws 4 to 6 without Perspective and 7 to 9 with it.
    struct Case
    {
        int32_t type;
        int32_t expected[2][3]; // [Perspective][lighting]
    };
    const Case cases[] = {
        {VX_MAT_NULL, {{0, 0, 0}, {0, 0, 0}}},
        {VX_MAT_PALETTE, {{1, 2, 3}, {1, 2, 3}}},
        {VX_MAT_RGB, {{1, 2, 3}, {1, 2, 3}}},
        {VX_MAT_TEXTURE, {{4, 5, 6}, {7, 8, 9}}},
    };
    registerBitmap("tile.bmp", 4, 4);
    VXMaterial holder; // keeps the texture on its page
    lockTexture(holder, "tile.bmp", 0);
    GFXPalette palette;
    for (const Case& c : cases)
    {
        for (int perspective = 0; perspective < 2; perspective++)
        {
            for (int lighting = 0; lighting < 3; lighting++)
            {
                SCOPED_TRACE(testing::Message() << c.type << " " << perspective << " " << lighting);
                VXMaterial m;
                m.fType = c.type;
                m.fLighting = lighting;
                m.fFlags = perspective ? VX_TEX_PERSPECTIVE : 0;
                std::strcpy(m.fName, "tile.bmp");
                // The same empty palette serves the RGB lock on every pass.
                m.lock(&palette);
                EXPECT_EQ(m.getDrawType(), c.expected[perspective][lighting]);
                m.unlock();
            }
        }
    }
    holder.unlock();
}

// An unknown type or lighting gives VX_DRAW_NONE and a logged warning, not a fatal. The type is
// checked first, so when both are bad, the type message is the one expected.
TEST_F(MaterialTest, TypeOrLightingOutsideTheTableDrawsNothing)
{
    struct Case
    {
        int32_t type;
        int32_t lighting;
        const char* warning;
    };
    const Case cases[] = {
        {4, VX_LIGHT_FLAT, "VXMaterial::setDrawType: Unknown material type"},
        {-1, VX_LIGHT_FLAT, "VXMaterial::setDrawType: Unknown material type"},
        {VX_MAT_PALETTE, 3, "VXMaterial::setDrawType: Unknown lighting type"},
        {VX_MAT_RGB, -1, "VXMaterial::setDrawType: Unknown lighting type"},
        {0x7FFFFFFF, 0x7FFFFFFF, "VXMaterial::setDrawType: Unknown material type"},
    };
    GFXPalette palette;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.lighting);
        VXMaterial m;
        m.fType = c.type;
        m.fLighting = c.lighting;
        m.fFlags = VX_TEX_PERSPECTIVE;
        m.lock(&palette);
        EXPECT_EQ(m.getDrawType(), VX_DRAW_NONE);
        m.unlock();
        // The warning is expected in the log after the lock-and-unlock pair.
        EXPECT_TRUE(fFolder.logged(c.warning));
    }
}

// ---- locking -----------------------------------------------------------------------------

TEST_F(MaterialTest, NestedLocksKeepTheTextureUntilTheLastUnlock)
{
    const MapDef* map = registerBitmap("wall.bmp", 8, 8);
    ASSERT_NE(map, nullptr);
    VXMaterial m;
    lockTexture(m, "wall.bmp", 0);
    // A second lock only raises the material's own count. The map stays locked once, and only the
    // last unlock releases it.
    m.lock(nullptr);
    EXPECT_EQ(m.fLockCount, 2);
    EXPECT_EQ(m.fpTexture, map);
    EXPECT_EQ(map->getLockCount(), 1);

    m.unlock();
    EXPECT_EQ(m.fpTexture, map);
    EXPECT_EQ(m.getTextureBitmap(), map->getSheetBitmap());

    m.unlock();
    // The last unlock clears both the texture and its transform. The sheet list empties because
    // nothing else holds the texture.
    EXPECT_EQ(m.fpTexture, nullptr);
    EXPECT_EQ(m.fpTransform, nullptr);
    EXPECT_TRUE(VXTextureManager::getSheetList()->isEmpty());
}

// Unlock releases the texture it holds even after the type has changed to one that does not use a
// texture.
TEST_F(MaterialTest, UnlockReleasesTheTextureWhateverTheTypeIsByThen)
{
    registerBitmap("wall.bmp", 8, 8);
    VXMaterial m;
    lockTexture(m, "wall.bmp", 0);
    ASSERT_NE(m.fpTexture, nullptr);
    m.fType = VX_MAT_PALETTE;
    m.unlock();
    EXPECT_EQ(m.fpTexture, nullptr);
    EXPECT_TRUE(VXTextureManager::getSheetList()->isEmpty());
}

// One static palette is shared by every test, and each call writes the same four entries again.
GFXPalette* nearTiePalette()
{
    static GFXPalette palette;
    palette.palPalEntry[5] = {10, 20, 30, 0};   // exact, but below the range
    palette.palPalEntry[100] = {11, 20, 30, 0}; // nearest in range
    palette.palPalEntry[200] = {10, 21, 30, 0}; // as near, later
    palette.palPalEntry[245] = {10, 20, 30, 0}; // exact, but above the range
    return &palette;
}

// Only entries 10 to 244 are chosen. That rules out the exact matches at 5 and 245 and leaves 100
// and 200 both one step away, of which the lower, 100, is taken. The lock writes 100 over the
// index and clears the flags, and unlock keeps both.
TEST_F(MaterialTest, RGBLockChoosesFromTenTo244AndOverwritesThePaletteIndex)
{
    VXMaterial m;
    m.fType = VX_MAT_RGB;
    m.fRGB = 0x1E140A; // (10, 20, 30)
    m.fPaletteIndex = 5;
    m.fFlags = VX_TEX_TRANSPARENT | VX_TEX_PERSPECTIVE;
    m.lock(nearTiePalette());
    EXPECT_EQ(m.fPaletteIndex, 100);
    EXPECT_EQ(m.fFlags, 0);
    m.unlock();
    EXPECT_EQ(m.fPaletteIndex, 100); // and it is stored so
}

// A palette material keeps its index and clears its flags, and its draw type is VX_DRAW_SOLID plus
// the lighting.
TEST_F(MaterialTest, PaletteMaterialWithPerspectiveHasFlagsZeroAfterLock)
{
    for (int32_t lighting : {VX_LIGHT_UNLIT, VX_LIGHT_FLAT, VX_LIGHT_SMOOTH})
    {
        VXMaterial m;
        m.fType = VX_MAT_PALETTE;
        m.fLighting = lighting;
        m.fPaletteIndex = 9;
        m.fFlags = VX_TEX_PERSPECTIVE | VX_TEX_ROTATE;
        m.lock(nullptr);
        EXPECT_EQ(m.fFlags, 0);
        EXPECT_EQ(m.fPaletteIndex, 9);
        EXPECT_EQ(m.getDrawType(), VX_DRAW_SOLID + lighting);
        m.unlock();
    }
}

// The failed texture raises one box during lock. After that, the bitmap and map answer null and
// the transforms return uv unchanged. These calls add exactly one more box, and unlock adds none.
TEST_F(MaterialTest, TextureThatDidNotLoadAnswersNullAndIsNotTransformed)
{
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);
    VXMaterial m;
    lockTexture(m, "missing.bmp", VX_TEX_ROTATE);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "VXMaterial::loadTexture: didn't work!");
    EXPECT_EQ(m.getTextureBitmap(), nullptr);
    // Preset to -1 so that a transform which wrote nothing would show.
    FloatPoint2 out(-1.0f, -1.0f);
    m.transformTexture(FloatPoint2(0.25f, 0.5f), &out);
    EXPECT_EQ(out.x, 0.25f);
    EXPECT_EQ(out.y, 0.5f);
    const FloatPoint2 corners[] = {{0, 1}, {1, 0}};
    const FloatPoint2* in[] = {&corners[0], &corners[1]};
    FloatPoint2 both[2];
    m.transformTextures(2, in, both);
    EXPECT_EQ(both[0].y, 1.0f);
    EXPECT_EQ(both[1].x, 1.0f);
    EXPECT_EQ(m.getTextureMap(), nullptr);
    EXPECT_EQ(boxes.texts().size(), 2u);
    m.unlock();
    EXPECT_EQ(boxes.texts().size(), 2u);
}

// Each accessor used before lock raises its own fatal. The many-point transform reports under
// transformTexture's name, and unload before load has a message of its own.
TEST_F(MaterialTest, UseBeforeLockIsFatal)
{
    struct Case
    {
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*action)();
        const char* message;
    };
    const Case cases[] = {
        {[] { VXMaterial().unlock(); }, "VXMaterial::unlock: must call lock first"},
        {[] { std::ignore = VXMaterial().getDrawType(); },
         "VXMaterial::getDrawType: must call lock first"},
        {[]
         {
             FloatPoint2 out;
             VXMaterial().transformTexture(FloatPoint2(0, 0), &out);
         },
         "VXMaterial::transformTexture: must call lock first"},
        {[]
         {
             const FloatPoint2 uv(0, 0);
             const FloatPoint2* in[] = {&uv, &uv, &uv};
             FloatPoint2 out[3];
             VXMaterial().transformTextures(3, in, out);
         },
         "VXMaterial::transformTexture: must call lock first"},
        {[] { std::ignore = VXMaterial().getTextureMap(); },
         "VXMaterial::getTextureMap: must call lock first"},
        {[] { VXMaterial().unload(); }, "VXMaterial::unload: must call load first"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fatalText(c.action), c.message);
}

// ---- texture transforms ------------------------------------------------------------------

TEST_F(MaterialTest, EightTransformsOnANonSquareTextureAwayFromTheOrigin)
{
    // 9 x 5 texels: extent (8, 4). uv (0.25, 0.625) keeps every case apart.
    const MapDef* map = placeOffsetTexture("offset.bmp", 9, 5);
    ASSERT_NE(map, nullptr);
    // The origin is read back from the map, and every expected position is relative to it.
    const float ox = map->getOrigin()[0];
    const float oy = map->getOrigin()[1];
    ASSERT_NE(ox, 0.0f);
    ASSERT_NE(oy, 0.0f);
    VXMaterial holder; // keeps the texture on its page
    lockTexture(holder, "offset.bmp", 0);
    struct Case
    {
        int32_t flags;
        float x, y; // relative to the origin
    };
    // With extent (8, 4) and uv (0.25, 0.625), the plain case is u * 8 = 2 and v * 4 = 2.5. FlipX
    // gives (1 - u) * 8 = 6, and FlipY gives (1 - v) * 4 = 1.5. Rotate swaps the axes: v * 8 = 5
    // and (1 - u) * 4 = 3. The Perspective and Transparent bits leave the position unchanged.
    const Case cases[] = {
        {0, 2, 2.5f},
        {VX_TEX_FLIPX | VX_TEX_PERSPECTIVE | VX_TEX_TRANSPARENT, 6, 2.5f},
        {VX_TEX_FLIPY, 2, 1.5f},
        {VX_TEX_FLIPX | VX_TEX_FLIPY, 6, 1.5f},
        {VX_TEX_ROTATE, 5, 3},
        {VX_TEX_ROTATE | VX_TEX_FLIPX, 3, 3},
        {VX_TEX_ROTATE | VX_TEX_FLIPY, 5, 1},
        {VX_TEX_ROTATE | VX_TEX_FLIPX | VX_TEX_FLIPY, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        VXMaterial m;
        lockTexture(m, "offset.bmp", c.flags);
        FloatPoint2 out;
        m.transformTexture(FloatPoint2(0.25f, 0.625f), &out);
        EXPECT_EQ(out.x, ox + c.x);
        EXPECT_EQ(out.y, oy + c.y);
        const float* extent = m.getTextureMap();
        // getTextureMap gives the extent, texels minus one: 8 and 4 for 9 by 5.
        EXPECT_EQ(extent[0], 8.0f);
        EXPECT_EQ(extent[1], 4.0f);
        m.unlock();
    }

    VXMaterial rotated;
    lockTexture(rotated, "offset.bmp", VX_TEX_ROTATE);
    FloatPoint2 corner;
    // Under Rotate, uv (0, 0) maps to x = 0 * 8 and y = (1 - 0) * 4 = 4.
    rotated.transformTexture(FloatPoint2(0, 0), &corner);
    EXPECT_EQ(corner.x, ox);
    EXPECT_EQ(corner.y, oy + 4.0f);
    rotated.unlock();
    holder.unlock();
}

TEST_F(MaterialTest, FaceTransformsMatchTheTableBitForBit)
{
    // The table's formulas, one coordinate at a time, against the transforms that take a
    // face's coordinates in one call: every bit the same, also far outside 0..1.
    const MapDef* map = placeOffsetTexture("offset.bmp", 9, 5);
    ASSERT_NE(map, nullptr);
    const float ox = map->getOrigin()[0];
    const float oy = map->getOrigin()[1];
    const float ex = map->getExtent()[0];
    const float ey = map->getExtent()[1];
    VXMaterial holder; // keeps the texture on its page
    lockTexture(holder, "offset.bmp", 0);
    const auto table = [&](int32_t flags, const FloatPoint2& t)
    {
        const float u = t.x;
        const float v = t.y;
        // Bit 8 flips x, bit 16 flips y and bit 32 rotates; the default case is all three.
        switch (flags & 0x38)
        {
        case 0:
            return FloatPoint2(ox + u * ex, oy + v * ey);
        case 8:
            return FloatPoint2(ox + (1.0f - u) * ex, oy + v * ey);
        case 16:
            return FloatPoint2(ox + u * ex, oy + (1.0f - v) * ey);
        case 24:
            return FloatPoint2(ox + (1.0f - u) * ex, oy + (1.0f - v) * ey);
        case 32:
            return FloatPoint2(ox + v * ex, oy + (1.0f - u) * ey);
        case 40:
            return FloatPoint2(ox + (1.0f - v) * ex, oy + (1.0f - u) * ey);
        case 48:
            return FloatPoint2(ox + v * ex, oy + u * ey);
        default:
            return FloatPoint2(ox + (1.0f - v) * ex, oy + u * ey);
        }
    };
    // The values include negative zero, a denormal, and numbers near the float limits whose
    // products overflow. Results must therefore match even in the sign of zero and in infinities.
    const FloatPoint2 uvs[] = {
        {0, 0},          {1, 1},          {0, 1},       {0.25f, 0.625f}, {-0.5f, 2.75f},
        {-0.0f, 1e-40f}, {1e30f, -1e30f}, {0.1f, 0.9f}, {3e38f, -3e38f}, {1.0f / 3, 2.0f / 3},
    };
    constexpr int n = sizeof(uvs) / sizeof(uvs[0]);
    const FloatPoint2* in[n];
    for (int i = 0; i < n; ++i)
        in[i] = &uvs[i];
    // Stepping by 8 covers all eight combinations of the three bits.
    for (int32_t flags = 0; flags < 64; flags += 8)
    {
        SCOPED_TRACE(flags);
        VXMaterial m;
        lockTexture(m, "offset.bmp", flags);
        FloatPoint2 all[n];
        m.transformTextures(n, in, all);
        for (int i = 0; i < n; ++i)
        {
            SCOPED_TRACE(i);
            const FloatPoint2 expected = table(flags, uvs[i]);
            FloatPoint2 one;
            m.transformTexture(uvs[i], &one);
            // memcmp rather than ==, so +0 and -0 and any NaN bits must also agree.
            EXPECT_EQ(std::memcmp(&all[i], &expected, sizeof expected), 0);
            EXPECT_EQ(std::memcmp(&one, &expected, sizeof expected), 0);
        }
        m.unlock();
    }
    holder.unlock();
}

// ---- copying and lifetime ----------------------------------------------------------------

TEST_F(MaterialTest, AssignmentCopiesStoredFieldsAndKeepsTheLockState)
{
    VXMaterial source;
    source.fType = VX_MAT_RGB;
    source.fReserved1 = 1;
    source.fLighting = VX_LIGHT_SMOOTH;
    source.fReserved2 = 2;
    source.fPaletteIndex = 3;
    source.fRGB = 0x040506;
    source.fFlags = VX_TEX_FLIPY;
    std::strcpy(source.fName, "copy.bmp");
    source.lock(nearTiePalette());

    // The copy takes the stored fields, including the index the source's lock chose. It starts
    // unlocked, with no texture.
    const VXMaterial copy(source);
    EXPECT_EQ(copy.fLockCount, 0);
    EXPECT_EQ(copy.fpTexture, nullptr);
    EXPECT_EQ(stored(copy), stored(source));
    source.unlock();
}

TEST_F(MaterialTest, AssigningToALockedMaterialIsFatal)
{
    EXPECT_EQ(fatalText(
                  []
                  {
                      VXMaterial target;
                      target.lock(nullptr);
                      try
                      {
                          // Assigning to a locked target is fatal. The catch unlocks before
                          // rethrowing, so the target's destructor does not raise its own "must
                          // unlock first".
                          target = VXMaterial();
                      }
                      catch (...)
                      {
                          target.unlock();
                          throw;
                      }
                  }),
              "VXMaterial::operator=: must unlock first");
}

TEST_F(MaterialTest, ListCopyTakesEverySlotWhateverTheSourceLevel)
{
    std::unique_ptr<ClassItem> loaded = loadFrom(listFile(2, 3, fixtureItems()));
    auto& source = static_cast<VXMaterialList&>(*loaded);
    source.SetDetailLevel(2);
    // The copy takes all six slots and starts at level 0, where material 1 is slot 1, with index
    // 1.
    VXMaterialList copy(source);
    EXPECT_EQ(copy.GetDetailLevel(), 0);
    EXPECT_EQ(copy.GetMaterial(1)->fPaletteIndex, 1);
    EXPECT_EQ(stored(copy), stored(source));
    static_assert(!std::is_copy_assignable_v<VXMaterialList>);
}

TEST_F(MaterialTest, ListConstructionAndAccessChecks)
{
    struct Case
    {
        void (*action)();
        const char* message;
    };
    // The constructor rejects a count of 0 and a negative detail count. A list with no levels, or
    // a default one, has no materials to give. Indexes run from 0 to count - 1, and levels from 0
    // to details - 1.
    const Case cases[] = {
        {[] { VXMaterialList(0, 1); }, "VXMaterialList::VXMaterialList: Invalid count."},
        {[] { VXMaterialList(1, -1); }, "VXMaterialList::VXMaterialList: Invalid detail count."},
        {[] { std::ignore = VXMaterialList(3, 0).GetMaterial(0); },
         "VXMaterialList::GetMaterial: Invalid materials list."},
        {[] { std::ignore = VXMaterialList().GetMaterial(0); },
         "VXMaterialList::GetMaterial: Invalid materials list."},
        {[] { std::ignore = VXMaterialList(3, 1).GetMaterial(3); },
         "VXMaterialList::GetMaterial: Material index out of range."},
        {[] { std::ignore = VXMaterialList(3, 1).GetMaterial(-1); },
         "VXMaterialList::GetMaterial: Material index out of range."},
        {[] { VXMaterialList(3, 2).SetDetailLevel(2); },
         "VXMaterialList::SetDetailLevel: Detail level out of range."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fatalText(c.action), c.message);

    // A list with no levels holds no slots, so forEach visits nothing.
    VXMaterialList empty(3, 0);
    EXPECT_EQ(slotCount(empty), 0);
}

TEST_F(MaterialTest, DeletingAMaterialLockedOnceReleasesItsTexture)
{
    registerBitmap("wall.bmp", 8, 8);
    auto* m = new VXMaterial;
    lockTexture(*m, "wall.bmp", 0);
    // Deleting a material locked once releases its texture, and the sheet list empties.
    delete m;
    EXPECT_TRUE(VXTextureManager::getSheetList()->isEmpty());
}

TEST_F(MaterialTest, DeletingAMaterialLockedTwiceWithATextureIsFatal)
{
    const MapDef* map = registerBitmap("wall.bmp", 8, 8);
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);
    auto* m = new VXMaterial;
    lockTexture(*m, "wall.bmp", 0);
    m->lock(nullptr);
    // Deleting a material locked twice raises the fatal. The map's lock count stays 1, so the
    // texture is not released.
    delete m;
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "VXMaterial::~VXMaterial: must unlock first");
    EXPECT_EQ(map->getLockCount(), 1);
}

// ---- dump --------------------------------------------------------------------------------

TEST_F(MaterialTest, DumpPrintsOneLinePerMaterial)
{
    struct Case
    {
        int32_t type;
        int32_t lighting;
        int32_t flags;
        const char* line;
    };
    // Lighting is printed by name. Of the 0x3F flags, only Transparent, Translucent and
    // Perspective are printed. An unknown lighting value ends the line right after the name, and
    // an unknown type prints "Garbage material type".
    const Case cases[] = {
        {VX_MAT_NULL, VX_LIGHT_FLAT, 0, "  Null\n"},
        {VX_MAT_PALETTE, VX_LIGHT_SMOOTH, 0, "  Palette: #7, Smooth\n"},
        {VX_MAT_RGB, VX_LIGHT_UNLIT, 0, "  RGB: (16,32,48) Unlit\n"},
        {VX_MAT_TEXTURE, VX_LIGHT_FLAT, 0x3F,
         "  Texture: a.bmp, Transparent, Translucent, Perspective, Flat\n"},
        {VX_MAT_TEXTURE, 5, 0, "  Texture: a.bmp, "},
        {9, VX_LIGHT_FLAT, 0, "  Garbage material type\n"},
    };
    for (const Case& c : cases)
    {
        VXMaterial m;
        m.fType = c.type;
        m.fLighting = c.lighting;
        m.fFlags = c.flags;
        m.fPaletteIndex = 7;
        m.fRGB = 0x302010;
        std::strcpy(m.fName, "a.bmp");
        testing::internal::CaptureStdout();
        // An indent of 2 gives the two leading spaces.
        m.dump(1, 2);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("  Class type: 20:31 \"VXMaterial\"\n") + c.line);
    }
}

TEST_F(MaterialTest, ListDumpIndentsItsMaterials)
{
    VXMaterialList list(1, 2);
    testing::internal::CaptureStdout();
    // The list prints at an indent of 1 and its materials at one step more. Every slot of both
    // levels follows the material count.
    list.dump(2, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Class type: 20:30 \"VXMaterialList\"\n"
                                                      " fnMaterials: 1\n"
                                                      "  Class type: 20:31 \"VXMaterial\"\n"
                                                      "  Null\n"
                                                      "  Class type: 20:31 \"VXMaterial\"\n"
                                                      "  Null\n");
}

// ---- the render interface's colour lookup ------------------------------------------------

// A surface that only keeps its palette.
class PaletteSurface : public GFXSurface
{
public:
    using GFXSurface::setPalette;
    // Only setPalette keeps anything; every other override does nothing.
    void setPalette(GFXPalette* palette, int, int) override { fpPalette = palette; }
    void lockSurface() override {}
    void unlockSurface() override {}
    HDC getDC() override { return nullptr; }
    void releaseDC() override {}
    GFXFunctionTable* getFunctionTable() override { return nullptr; }
    bool flip() override { return false; }
    void drawSurface(GFXSurface*, const IntRect*, const IntPoint2*) override {}
};

TEST_F(MaterialTest, RenderInterfaceTakesNearestColoursFromItsSurfacePalette)
{
    PaletteSurface surface;
    VXRenderInterface ri(&surface);
    // GetLocked is fatal while no interface is locked, and getNearestColor is fatal while the
    // surface has no palette.
    EXPECT_EQ(fatalText([] { std::ignore = VXRenderInterface::GetLocked(); }),
              "VXRenderInterface::GetLocked: must call lock() first");
    try
    {
        std::ignore = ri.getNearestColor(0);
        ADD_FAILURE() << "no fatal assertion";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(e.message, "VXRenderInterface::getNearestColor: no palette installed");
    }

    surface.setPalette(nearTiePalette());
    // The same range rule as the RGB lock picks entry 100.
    EXPECT_EQ(ri.getNearestColor(0x1E140A), 100);
    VXRenderInterface::sfpLocked = &ri;
    EXPECT_EQ(VXRenderInterface::GetLocked(), &ri);
    // The static pointer is set by hand, so it is cleared here to leave no locked interface for
    // later tests.
    VXRenderInterface::sfpLocked = nullptr;
}

TEST_F(MaterialTest, RGBLockWithoutAPaletteAsksTheLockedInterface)
{
    PaletteSurface surface;
    surface.setPalette(nearTiePalette());
    VXRenderInterface ri(&surface);
    VXRenderInterface::sfpLocked = &ri;
    VXMaterial m;
    m.fType = VX_MAT_RGB;
    m.fRGB = 0x1E140A;
    // With no palette given, the RGB lock takes its colour from the locked interface and picks
    // 100.
    m.lock(nullptr);
    EXPECT_EQ(m.fPaletteIndex, 100);
    m.unlock();
    VXRenderInterface::sfpLocked = nullptr;
}

TEST_F(MaterialTest, ConvertRGBToPaletteChangesOnlyRGBMaterials)
{
    PaletteSurface surface;
    surface.setPalette(nearTiePalette());
    VXRenderInterface ri(&surface);
    VXMaterialList list(3, 1);
    list.GetMaterial(0)->fType = VX_MAT_RGB;
    list.GetMaterial(0)->fRGB = 0x1E140A;
    list.GetMaterial(1)->fType = VX_MAT_TEXTURE;
    list.GetMaterial(1)->fRGB = 0x1E140A;
    list.GetMaterial(1)->fPaletteIndex = 3;
    // Only the RGB material turns into a palette material with the chosen index. The texture keeps
    // its type and index even though its colour is set, and the null slot stays null.
    list.convertRGBToPalette(ri);
    EXPECT_EQ(list.GetMaterial(0)->fType, VX_MAT_PALETTE);
    EXPECT_EQ(list.GetMaterial(0)->fPaletteIndex, 100);
    EXPECT_EQ(list.GetMaterial(1)->fType, VX_MAT_TEXTURE);
    EXPECT_EQ(list.GetMaterial(1)->fPaletteIndex, 3);
    EXPECT_EQ(list.GetMaterial(2)->fType, VX_MAT_NULL);
}

} // namespace
