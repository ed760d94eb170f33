// Texture manager: packing into pages, sharing by name, pixels, and bitmaps it must refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "assertlog.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "memstream.h"
#include "tempdir.h"
#include "win32.h"
#include "g_bitmap.h"
#include "vx_txman.h"
#include "vxstate.h"

namespace
{

// Drives VXTextureManager and Sheet through registerTexture, loadTexture, unloadTexture, purge and
// shutdown, and checks the results: where each bitmap lands in a 256 by 256 page, the free run
// left in each page row, lock counts of textures shared by name, the pixels copied into a page,
// and warnings logged for bitmaps no page can take. Fixture bitmaps are 8 bits deep, carry a
// per-texture pattern, and fill their row padding with kPadding. A load hook serves bitmaps by
// name from gHookSizes and counts reads, and a release hook counts the bitmaps handed back. The
// sheet list runs newest first, so two helpers convert between it and creation order. Each test
// sets fatal assertions to throw AssertException, so the misuse tests can catch them and check
// what stayed unchanged.
static_assert(!std::is_copy_constructible_v<Sheet> && !std::is_copy_assignable_v<Sheet>);
static_assert(!std::is_copy_constructible_v<MapDef> && !std::is_copy_assignable_v<MapDef>);

// A distinct value per texture and texel, never 0 (the colour of free page space).
uint8_t patternPixel(int id, int x, int y)
{
    // The modulo gives 0..254, so adding 1 yields 1..255. For example, id 1 at x 3, y 4 gives 1 +
    // (61 + 9 + 28) % 255 = 99.
    return static_cast<uint8_t>(1 + (id * 61 + x * 3 + y * 7) % 255);
}

constexpr uint8_t kPadding = 0xEE; // row padding of fixture bitmaps; must never reach a page

std::unique_ptr<GFXBitmap> makeBitmap(int id, int width, int height)
{
    std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::create(width, height, 8);
    for (int y = 0; y < height; y++)
    {
        uint8_t* row = bitmap->getAddress(0, y);
        // The whole stride is set to kPadding first, and then the first width bytes are
        // overwritten. Any copy that reads stride bytes per row instead of width would therefore
        // bring kPadding into the page, where the pixel test expects 0.
        std::memset(row, kPadding, static_cast<size_t>(bitmap->getStride()));
        for (int x = 0; x < width; x++)
            row[x] = patternPixel(id, x, y);
    }
    return bitmap;
}

// Bitmaps handed out by name through the load hook, with the number of reads per name.
std::map<std::string, std::pair<int, int>> gHookSizes; // name -> width, height
// Counts every hook call per name, including names that gHookSizes does not list.
std::map<std::string, int> gHookReads;
// Counts calls to hookRelease, that is, bitmaps the manager handed back.
int gReleased = 0;

// An unknown name returns nullptr, but its read is still counted. A known name gets a fresh bitmap
// whose ownership passes to the manager; the manager is expected to return it through the release
// hook.
GFXBitmap* hookLoad(const char* name)
{
    gHookReads[name]++;
    auto found = gHookSizes.find(name);
    if (found == gHookSizes.end())
        return nullptr;
    // The pattern id is the first character of the name, so "a" draws with id 97.
    return makeBitmap(name[0], found->second.first, found->second.second).release();
}

void hookRelease(GFXBitmap* bitmap)
{
    gReleased++;
    // Deletes the bitmap that hookLoad released from its unique_ptr.
    delete bitmap;
}

// The index of a page in order of creation: the list holds the newest first.
int pageNumber(const GFXBitmap* page)
{
    // position counts steps from the head. With 3 pages, the head gives 3 - 1 - 0 = 2, and the
    // tail gives 0. A page that no sheet holds gives -1.
    int position = 0;
    for (Sheet* sheet = VXTextureManager::getSheetList(); sheet != nullptr;
         sheet = sheet->getNext(), position++)
    {
        if (sheet->getPage() == page)
            return VXTextureManager::getSheetCount() - 1 - position;
    }
    return -1;
}

Sheet* pageSheet(int number)
{
    // This is the inverse of pageNumber. With 3 pages, number 0 gives position 2, so the loop
    // follows two links from the head.
    int position = VXTextureManager::getSheetCount() - 1 - number;
    Sheet* sheet = VXTextureManager::getSheetList();
    // A position beyond the list ends the walk on nullptr.
    while (sheet != nullptr && position-- > 0)
        sheet = sheet->getNext();
    return sheet;
}

void expectAllRowsFree(const Sheet* sheet)
{
    // A free row is one run spanning the whole row: start 0, width 256.
    for (int row = 0; row < 256; row++)
    {
        EXPECT_EQ(sheet->getRow(row).freeStart, 0) << "row " << row;
        EXPECT_EQ(sheet->getRow(row).freeWidth, 256) << "row " << row;
    }
}

// Each test runs in a folder of its own, which also holds the assertion log it writes.
class TextureManagerTest : public ::testing::Test
{
protected:
    // The hook globals outlive each test, so they are cleared here.
    void SetUp() override
    {
        gHookSizes.clear();
        gHookReads.clear();
        gReleased = 0;
        // Fatal assertions throw AssertException, which lets the misuse tests catch them and carry
        // on.
        AssertLog::setThrowOnFatal(true);
    }
    // The hooks are static in the manager. Resetting them keeps a later test that sets none from
    // calling into this test's globals.
    void TearDown() override
    {
        VXTextureManager::setLoadHook(nullptr);
        VXTextureManager::setReleaseHook(nullptr);
    }

    // Returns the whole log. Tests that compare only new lines take a snapshot first and cut it
    // off.
    std::string logText() const { return fFolder.assertLog(); }
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        // The file goes into the test's own folder under a bare name, and the load tests then ask
        // for it by that name alone.
        std::ofstream out(std::filesystem::path(fFolder.path()) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(out.good()) << name;
    }

    // Members are constructed in declaration order and destroyed in reverse, so fFolder is torn
    // down before the search path and page scopes end.
    TexturePagesScope fPages;
    SearchPathScope fSearchPath;
    TempDir fFolder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
};

// ---- packing -------------------------------------------------------------------------------

struct Size
{
    int width, height;
};
struct Place
{
    // page is the index in order of creation, and x, y are the expected origin.
    int page, x, y;
};
struct RowRun
{
    // The expected free run of one row of one page after all of a case's bitmaps are placed.
    int page, row, freeStart, freeWidth;
};
struct PlacementCase
{
    const char* what;
    std::vector<Size> sizes;
    std::vector<Place> places;
    std::vector<RowRun> rows;
    // The expected number of pages at the end of the case.
    int pages;
};

TEST_F(TextureManagerTest, PlacesBitmapsFirstFitFlushLeftThenFlushRight)
{
    // Worked through the second case: the first 64x64 leaves rows 0..63 free from x 64. The 64x32
    // goes flush left at x 64, so rows 0..31 are free from x 128 and rows 32..63 from x 64. The
    // third 64x64 spans both bands; their left edges differ, so it goes flush right at x 192. That
    // leaves row 0 free at 128 with width 64, and row 32 free at 64 with width 128. The last case
    // shows the page is 256 rows: a 2-row bitmap cannot start at row 255.
    const PlacementCase cases[] = {
        {"five 64 x 64 fill the top band, then start the next",
         {{64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}},
         {{0, 0, 0}, {0, 64, 0}, {0, 128, 0}, {0, 192, 0}, {0, 0, 64}},
         {{0, 0, 256, 0}, {0, 63, 256, 0}, {0, 64, 64, 192}, {0, 127, 64, 192}, {0, 128, 0, 256}},
         1},
        {"uneven left edge sends the next bitmap flush right",
         {{64, 64}, {64, 32}, {64, 64}},
         {{0, 0, 0}, {0, 64, 0}, {0, 192, 0}},
         {{0, 0, 128, 64}, {0, 31, 128, 64}, {0, 32, 64, 128}, {0, 63, 64, 128}, {0, 64, 0, 256}},
         1},
        {"rows that fit neither way are passed over",
         {{64, 64}, {64, 32}, {64, 64}, {64, 64}, {64, 64}},
         {{0, 0, 0}, {0, 64, 0}, {0, 192, 0}, {0, 128, 0}, {0, 0, 64}},
         {{0, 0, 128, 0}, {0, 32, 64, 64}, {0, 63, 64, 64}, {0, 64, 64, 192}},
         1},
        {"a full page makes the next bitmap open a new head page",
         {{256, 256}, {8, 8}},
         {{0, 0, 0}, {1, 0, 0}},
         {{0, 0, 256, 0}, {0, 255, 256, 0}, {1, 0, 8, 248}, {1, 8, 0, 256}},
         2},
        {"one row high fits in the last row",
         {{256, 255}, {10, 1}},
         {{0, 0, 0}, {0, 0, 255}},
         {{0, 254, 256, 0}, {0, 255, 10, 246}},
         1},
        {"two rows high do not fit below row 254",
         {{256, 255}, {4, 2}},
         {{0, 0, 0}, {1, 0, 0}},
         {{0, 255, 0, 256}, {1, 0, 4, 252}, {1, 1, 4, 252}, {1, 2, 0, 256}},
         2},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All cases share one test, so each starts from an empty manager and pages are counted
        // from 0.
        emptyTextureManager();
        for (size_t i = 0; i < c.sizes.size(); i++)
        {
            const auto bitmap =
                makeBitmap(static_cast<int>(i), c.sizes[i].width, c.sizes[i].height);
            // Every name in a case is distinct, so no registration returns an earlier texture.
            const std::string name = std::string("t") + std::to_string(i);
            MapDef* map = VXTextureManager::registerTexture(name.c_str(), bitmap.get());
            ASSERT_NE(map, nullptr) << name;
            EXPECT_EQ(pageNumber(map->getSheetBitmap()), c.places[i].page) << name;
            EXPECT_EQ(map->getOrigin()[0], static_cast<float>(c.places[i].x)) << name;
            EXPECT_EQ(map->getOrigin()[1], static_cast<float>(c.places[i].y)) << name;
            // The extent is the offset of the last texel, so a 64-wide bitmap gives 63.
            EXPECT_EQ(map->getExtent()[0], static_cast<float>(c.sizes[i].width - 1)) << name;
            EXPECT_EQ(map->getExtent()[1], static_cast<float>(c.sizes[i].height - 1)) << name;
        }
        EXPECT_EQ(VXTextureManager::getSheetCount(), c.pages);
        // The head of the list is the newest page, so its number is pages - 1.
        EXPECT_EQ(pageNumber(VXTextureManager::getSheetList()->getPage()), c.pages - 1);
        for (const RowRun& run : c.rows)
        {
            const Sheet* sheet = pageSheet(run.page);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->getRow(run.row).freeStart, run.freeStart) << "row " << run.row;
            EXPECT_EQ(sheet->getRow(run.row).freeWidth, run.freeWidth) << "row " << run.row;
        }
    }
}

TEST_F(TextureManagerTest, RemovingTheOnlyTextureOfAPageFreesAllItsRows)
{
    VXTextureManager::setLoadHook(hookLoad);
    gHookSizes = {{"a", {64, 64}}, {"b", {64, 64}}, {"c", {64, 64}}};
    MapDef* a = VXTextureManager::loadTexture("a");
    ASSERT_NE(a, nullptr);
    // loadTexture left a at lock count 1, so one unload takes it to 0 and removes it.
    VXTextureManager::unloadTexture(a);
    Sheet* sheet = VXTextureManager::getSheetList();
    EXPECT_TRUE(sheet->isEmpty());
    expectAllRowsFree(sheet);
    // The empty page is kept and reused from its top left corner.
    MapDef* b = VXTextureManager::loadTexture("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(VXTextureManager::getSheetCount(), 1);
    EXPECT_EQ(b->getOrigin()[0], 0.0f);
    EXPECT_EQ(b->getOrigin()[1], 0.0f);
}

TEST_F(TextureManagerTest, RemovingOneOfTwoTexturesKeepsTheRowsTaken)
{
    VXTextureManager::setLoadHook(hookLoad);
    gHookSizes = {{"a", {64, 64}}, {"b", {64, 64}}, {"c", {64, 64}}};
    MapDef* a = VXTextureManager::loadTexture("a");
    MapDef* b = VXTextureManager::loadTexture("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    VXTextureManager::unloadTexture(a);
    const Sheet* sheet = VXTextureManager::getSheetList();
    // The page now lists only b.
    EXPECT_EQ(sheet->getMapDefs(), b);
    EXPECT_EQ(b->getNext(), nullptr);
    // a held columns 0..63 and b held 64..127. Each row keeps a single free start and width, so
    // a's columns are not counted free again.
    EXPECT_EQ(sheet->getRow(0).freeStart, 128);
    EXPECT_EQ(sheet->getRow(63).freeWidth, 128);
    // The space a left is not given back while b stays.
    MapDef* c = VXTextureManager::loadTexture("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getOrigin()[0], 128.0f);
}

TEST_F(TextureManagerTest, RemovingATextureKeepsTheRestOfItsPageList)
{
    Sheet sheet;
    const auto bitmap = makeBitmap(0, 16, 16);
    // The same bitmap is added three times. Each add copies it under its own name.
    MapDef* oldest = sheet.addBitmap("oldest", bitmap.get());
    MapDef* middle = sheet.addBitmap("middle", bitmap.get());
    MapDef* newest = sheet.addBitmap("newest", bitmap.get());
    ASSERT_NE(oldest, nullptr);
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(newest, nullptr);

    EXPECT_TRUE(sheet.releaseMapDef(middle));
    // The list is newest first, and removing middle relinks newest straight to oldest.
    EXPECT_EQ(sheet.getMapDefs(), newest);
    EXPECT_EQ(newest->getNext(), oldest);
    EXPECT_TRUE(sheet.releaseMapDef(newest));
    EXPECT_EQ(sheet.getMapDefs(), oldest);
    EXPECT_EQ(sheet.findMapDef("oldest"), oldest);
    // addBitmap gives a lock count of 1 (as the stray sheet test also shows), and findMapDef adds
    // one, so oldest needs two releases.
    EXPECT_EQ(oldest->getLockCount(), 2);
    EXPECT_TRUE(sheet.releaseMapDef(oldest));
    EXPECT_TRUE(sheet.releaseMapDef(oldest));
    EXPECT_TRUE(sheet.isEmpty());
    expectAllRowsFree(&sheet);
}

TEST_F(TextureManagerTest, PurgeDeletesOnlyEmptyPages)
{
    VXTextureManager::setLoadHook(hookLoad);
    // Each 256x256 bitmap fills a whole page, so a, b and c each open their own page.
    gHookSizes = {{"a", {256, 256}}, {"b", {256, 256}}, {"c", {256, 256}}};
    MapDef* a = VXTextureManager::loadTexture("a");
    MapDef* b = VXTextureManager::loadTexture("b");
    MapDef* c = VXTextureManager::loadTexture("c");
    ASSERT_NE(c, nullptr);
    VXTextureManager::unloadTexture(b);
    // Unloading b emptied the middle page. Purging deletes only that page; the full pages of a and
    // c stay, in the same newest-first order.
    VXTextureManager::purgeEmptySheets();
    EXPECT_EQ(VXTextureManager::getSheetCount(), 2);
    Sheet* head = VXTextureManager::getSheetList();
    EXPECT_EQ(head->getMapDefs(), c);
    ASSERT_NE(head->getNext(), nullptr);
    EXPECT_EQ(head->getNext()->getMapDefs(), a);
    EXPECT_EQ(head->getNext()->getNext(), nullptr);

    VXTextureManager::unloadTexture(a);
    VXTextureManager::unloadTexture(c);
    // With every texture unloaded, shutdown leaves no pages.
    VXTextureManager::shutdown();
    EXPECT_EQ(VXTextureManager::getSheetList(), nullptr);
    EXPECT_EQ(VXTextureManager::getSheetCount(), 0);
}

// ---- sharing by name -----------------------------------------------------------------------

TEST_F(TextureManagerTest, LoadsOfOneNameShareOneTexture)
{
    VXTextureManager::setLoadHook(hookLoad);
    VXTextureManager::setReleaseHook(hookRelease);
    gHookSizes = {{"wall.bmp", {32, 32}}};
    MapDef* first = VXTextureManager::loadTexture("wall.bmp");
    MapDef* second = VXTextureManager::loadTexture("wall.bmp");
    ASSERT_NE(first, nullptr);
    // The second load finds the name already on a page, so the hook is read once and the lock
    // count rises to 2.
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getLockCount(), 2);
    EXPECT_EQ(gHookReads["wall.bmp"], 1);
    // The single bitmap from the hook is handed back once its pixels are on a page.
    EXPECT_EQ(gReleased, 1);
    // Names match byte for byte.
    EXPECT_EQ(VXTextureManager::loadTexture("WALL.BMP"), nullptr);

    VXTextureManager::unloadTexture(first);
    // At lock count 1 the texture stays on the page; only the second unload removes it.
    EXPECT_EQ(first->getLockCount(), 1);
    EXPECT_EQ(VXTextureManager::getSheetList()->getMapDefs(), first);
    VXTextureManager::unloadTexture(first);
    EXPECT_TRUE(VXTextureManager::getSheetList()->isEmpty());
}

TEST_F(TextureManagerTest, RegisteringANewNameLeavesNoReference)
{
    const auto bitmap = makeBitmap(1, 8, 8);
    MapDef* map = VXTextureManager::registerTexture("new", bitmap.get());
    ASSERT_NE(map, nullptr);
    // registerTexture does not lock, so the texture starts at count 0.
    EXPECT_EQ(map->getLockCount(), 0);
    EXPECT_TRUE(map->isUnlocked());
    // The caller keeps its bitmap.
    EXPECT_EQ(bitmap->getAddress(0, 0)[0], patternPixel(1, 0, 0));
}

TEST_F(TextureManagerTest, RegisteringAnExistingNameKeepsItsPixelsAndCount)
{
    const auto original = makeBitmap(1, 8, 8);
    const auto other = makeBitmap(2, 8, 8);
    MapDef* map = VXTextureManager::registerTexture("tex", original.get());
    ASSERT_EQ(VXTextureManager::loadTexture("tex"), map);
    // The existing texture is returned without another lock, and other's pixels are not copied;
    // only the one entry stays on the page.
    EXPECT_EQ(VXTextureManager::registerTexture("tex", other.get()), map);
    EXPECT_EQ(map->getLockCount(), 1);
    EXPECT_EQ(map->getTextureBitmap()->getAddress(3, 4)[0], patternPixel(1, 3, 4));
    EXPECT_EQ(VXTextureManager::getSheetList()->getMapDefs()->getNext(), nullptr);
}

TEST_F(TextureManagerTest, LastUnlockOfARegisteredTextureRemovesIt)
{
    // The temporary bitmap dies at the end of this statement. Its pixels were already copied into
    // the page.
    MapDef* map = VXTextureManager::registerTexture("tex", makeBitmap(1, 8, 8).get());
    ASSERT_EQ(VXTextureManager::loadTexture("tex"), map);
    // The one load gave count 1, and this unload takes it to 0, which removes the texture.
    VXTextureManager::unloadTexture(map);
    Sheet* sheet = VXTextureManager::getSheetList();
    EXPECT_TRUE(sheet->isEmpty());
    EXPECT_EQ(sheet->findMapDef("tex"), nullptr);
}

// ---- pixels --------------------------------------------------------------------------------

TEST_F(TextureManagerTest, PixelsOfEachTextureLandAtItsPlaceInThePage)
{
    // Odd widths, so that every bitmap has row padding that must stay behind.
    const Size sizes[] = {{5, 3}, {61, 64}, {1, 1}, {130, 17}, {33, 200}, {7, 90}};
    std::vector<MapDef*> maps;
    for (int id = 0; id < static_cast<int>(std::size(sizes)); id++)
    {
        const auto bitmap = makeBitmap(id, sizes[id].width, sizes[id].height);
        const std::string name = std::string("p") + std::to_string(id);
        maps.push_back(VXTextureManager::registerTexture(name.c_str(), bitmap.get()));
        ASSERT_NE(maps.back(), nullptr);
    }
    ASSERT_EQ(VXTextureManager::getSheetCount(), 1);
    GFXBitmap* page = VXTextureManager::getSheetList()->getPage();
    // One owner per page texel, indexed y * 256 + x, with -1 for space no texture claims.
    std::vector<int> owner(256 * 256, -1);
    for (int id = 0; id < static_cast<int>(maps.size()); id++)
    {
        const MapDef* map = maps[id];
        EXPECT_EQ(map->getSheetBitmap(), page);
        const int x0 = static_cast<int>(map->getOrigin()[0]);
        const int y0 = static_cast<int>(map->getOrigin()[1]);
        const GFXBitmap* view = map->getTextureBitmap();
        EXPECT_EQ(view->getWidth(), sizes[id].width);
        EXPECT_EQ(view->getHeight(), sizes[id].height);
        // The texture view shares the page's memory: its first texel is the page texel at the
        // origin.
        EXPECT_EQ(view->getAddress(0, 0), page->getAddress(x0, y0));
        for (int y = 0; y < sizes[id].height; y++)
        {
            for (int x = 0; x < sizes[id].width; x++)
            {
                ASSERT_EQ(owner[(y0 + y) * 256 + x0 + x], -1) << "textures overlap";
                owner[(y0 + y) * 256 + x0 + x] = id;
            }
        }
    }
    for (int y = 0; y < 256; y++)
    {
        for (int x = 0; x < 256; x++)
        {
            const int id = owner[y * 256 + x];
            const uint8_t expected =
                id < 0 ? 0
                       : patternPixel(id, x - static_cast<int>(maps[id]->getOrigin()[0]),
                                      y - static_cast<int>(maps[id]->getOrigin()[1]));
            // Unclaimed texels must still be 0. Claimed texels must hold their texture's pattern
            // at the offset from its origin, so padding or a shifted row would show up as a
            // mismatch.
            ASSERT_EQ(page->getAddress(x, y)[0], expected) << "at " << x << ", " << y;
        }
    }
}

// ---- bitmaps that cannot be placed --------------------------------------------------------

struct BadBitmapCase
{
    const char* what;
    int width, height, stride, bitDepth;
    // Width 0 with stride 0 would give 0 bytes, which is why the zero-size cases state 16.
    int64_t imageSize; // -1: height rows of stride bytes
    // false leaves bits null.
    bool pixels;
    const char* warning; // null: the bitmap is fine
};

// Hand-made bitmaps whose pixels are exactly imageSize bytes, so that the sanitizer sees any
// read past them.
TEST_F(TextureManagerTest, RefusesBitmapsItCannotPlaceWithAWarning)
{
    // Stride over 256 counts as too wide even when the width fits. For example, 16x16 at stride 16
    // needs 256 bytes, so 255 is refused, and a stride smaller than the width makes rows overlap.
    // The last case shows that the final row needs only width bytes: 13x5 at stride 16 needs 4 *
    // 16 + 13 = 77 bytes.
    const BadBitmapCase cases[] = {
        {"too wide", 257, 4, 260, 8, -1, true, "Bitmap too wide"},
        {"rows too far apart", 200, 4, 260, 8, -1, true, "Bitmap too wide"},
        {"too tall", 4, 257, 4, 8, -1, true, "Bitmap too tall"},
        {"no width", 0, 4, 0, 8, 16, true, "Bitmap unusable as a texture"},
        {"no height", 4, 0, 4, 8, 16, true, "Bitmap unusable as a texture"},
        {"negative height", 4, -3, 4, 8, 16, true, "Bitmap unusable as a texture"},
        {"16 bits deep", 4, 4, 4, 16, -1, true, "Bitmap unusable as a texture"},
        {"no pixels", 4, 4, 4, 8, 0, false, "Bitmap unusable as a texture"},
        {"pixels end inside the last row", 16, 16, 16, 8, 16 * 15 + 15, true,
         "Bitmap unusable as a texture"},
        {"rows overlap", 16, 4, 8, 8, 64, true, "Bitmap unusable as a texture"},
        {"last row without its padding", 13, 5, 16, 8, 16 * 4 + 13, true, nullptr},
    };
    for (const BadBitmapCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        emptyTextureManager();
        // Only the log lines written by this case are compared.
        const std::string before = logText();
        const int64_t size =
            c.imageSize < 0 ? static_cast<int64_t>(c.height) * c.stride : c.imageSize;
        std::vector<uint8_t> pixels(static_cast<size_t>(size));
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = static_cast<uint8_t>(1 + i % 251);
        GFXBitmap bitmap;
        bitmap.width = c.width;
        bitmap.height = c.height;
        bitmap.stride = c.stride;
        bitmap.bitDepth = c.bitDepth;
        bitmap.imageSize = static_cast<int32_t>(size);
        bitmap.bits = c.pixels ? pixels.data() : nullptr;

        MapDef* map = VXTextureManager::registerTexture(c.what, &bitmap);
        const std::string logged = logText().substr(before.size());
        // bits points into the vector, which the bitmap does not own, so it is cleared before any
        // path leaves the iteration.
        bitmap.bits = nullptr;
        if (c.warning == nullptr)
        {
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(logged, "");
            const GFXBitmap* view = map->getTextureBitmap();
            // Texel (12, 4) is byte 4 * 16 + 12 = 76, the last byte of the 77, so the copy reaches
            // exactly the end of the buffer.
            EXPECT_EQ(view->getAddress(12, 4)[0], pixels[4 * 16 + 12]);
            continue;
        }
        EXPECT_EQ(map, nullptr);
        EXPECT_NE(logged.find("WARNING: "), std::string::npos) << logged;
        EXPECT_NE(logged.find(c.warning), std::string::npos) << logged;
        // No page is opened for a bitmap that no page can take.
        EXPECT_EQ(VXTextureManager::getSheetCount(), 0);
        EXPECT_EQ(VXTextureManager::getSheetList(), nullptr);
    }
}

TEST_F(TextureManagerTest, SheetRefusesBadBitmapsLeavingItsRows)
{
    Sheet sheet;
    const auto wide = makeBitmap(0, 257, 1);
    // Sheet::addBitmap refuses both of these itself, leaving every row untouched.
    EXPECT_EQ(sheet.addBitmap("wide", wide.get()), nullptr);
    EXPECT_EQ(sheet.addBitmap("none", nullptr), nullptr);
    EXPECT_TRUE(sheet.isEmpty());
    expectAllRowsFree(&sheet);
    EXPECT_NE(logText().find("Bitmap too wide"), std::string::npos);
}

// ---- texture files -------------------------------------------------------------------------

// A chunk tag as the int32 whose little-endian bytes are its four characters.
uint32_t tag(const char (&text)[5])
{
    // The first character goes in the low byte, so tag("head") is 'h' | 'e' << 8 | 'a' << 16 | 'd'
    // << 24.
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// An engine bitmap file: the outer chunk, "head" and "data" with dataSize pixel bytes.
std::vector<uint8_t> engineBitmapFile(int width, int height, int bitDepth, int dataSize)
{
    ByteBuilder file;
    file.u32(tag("QBMP")).u32(static_cast<uint32_t>(dataSize + 32));
    file.u32(tag("head")).u32(20).u32(1);
    file.u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height));
    file.u32(static_cast<uint32_t>(bitDepth)).u32(0);
    file.u32(tag("data")).u32(static_cast<uint32_t>(dataSize));
    std::vector<uint8_t> bytes = file.data();
    for (int i = 0; i < dataSize; i++)
        bytes.push_back(static_cast<uint8_t>(1 + i % 253));
    return bytes;
}

TEST_F(TextureManagerTest, LoadsATextureFileThroughTheSearchPath)
{
    // 24 bytes for 3 rows makes each row 8 bytes, with 3 padding bytes after each 5 texels.
    writeFile("brick.qbm", engineBitmapFile(5, 3, 8, 24));
    MapDef* map = VXTextureManager::loadTexture("brick.qbm");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getLockCount(), 1);
    EXPECT_EQ(map->getExtent()[0], 4.0f);
    EXPECT_EQ(map->getExtent()[1], 2.0f);
    // Rows are 8 bytes apart in the file and 256 in the page.
    const GFXBitmap* page = map->getSheetBitmap();
    // Texel (4, 0) is file byte 4, giving 5. Texel (0, 2) is byte 2 * 8 = 16, giving 17. Column 5
    // lies outside the texture, so it holds 0.
    EXPECT_EQ(page->getAddress(4, 0)[0], 1 + 4);
    EXPECT_EQ(page->getAddress(0, 2)[0], 1 + 16);
    EXPECT_EQ(page->getAddress(5, 0)[0], 0);
}

struct BadFileCase
{
    const char* what;
    int width, height, bitDepth, dataSize;
    const char* warning; // null when the bitmap reader itself refuses the file
};

TEST_F(TextureManagerTest, TextureFilesThatCannotBePlacedGiveNoTextureAndNoPage)
{
    // 16x16 needs 256 pixel bytes, so 100 is cut short, and 16 bits deep is refused as well. The
    // bitmap reader rejects both files, so no manager warning is expected. The other two cases
    // give full data and reach the manager's size checks.
    const BadFileCase cases[] = {
        {"too wide", 300, 2, 8, 600, "Bitmap too wide"},
        {"too tall", 4, 300, 8, 1200, "Bitmap too tall"},
        {"pixels cut short", 16, 16, 8, 100, nullptr},
        {"16 bits deep", 4, 4, 16, 32, nullptr},
    };
    for (const BadFileCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.what) + ".qbm";
        writeFile(name, engineBitmapFile(c.width, c.height, c.bitDepth, c.dataSize));
        EXPECT_EQ(VXTextureManager::loadTexture(name.c_str()), nullptr);
        // No case resets the manager, so this also shows that no refused file left a page behind.
        EXPECT_EQ(VXTextureManager::getSheetCount(), 0);
        if (c.warning != nullptr)
        {
            EXPECT_NE(logText().find(c.warning), std::string::npos);
        }
    }
    // A name with no file on the search path also yields nothing.
    EXPECT_EQ(VXTextureManager::loadTexture("missing.qbm"), nullptr);
    EXPECT_EQ(VXTextureManager::getSheetCount(), 0);
}

// ---- misuse --------------------------------------------------------------------------------

TEST_F(TextureManagerTest, UnloadingATextureOfNoManagedPageIsFatal)
{
    // This registration puts a page under the manager, so unloadTexture searches a real list and
    // still finds no owner for map.
    ASSERT_NE(VXTextureManager::registerTexture("managed", makeBitmap(0, 4, 4).get()), nullptr);
    Sheet stray;
    MapDef* map = stray.addBitmap("stray", makeBitmap(0, 4, 4).get());
    ASSERT_NE(map, nullptr);
    try
    {
        VXTextureManager::unloadTexture(map);
        ADD_FAILURE() << "no fatal assertion";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(e.message, "VXTextureManager::unloadTexture: bad map def");
    }
    // The failed unload left stray's texture at its count of 1.
    EXPECT_EQ(map->getLockCount(), 1);
    EXPECT_TRUE(stray.releaseMapDef(map));
}

TEST_F(TextureManagerTest, RemovingATextureOfAnotherPageIsFatalAndChangesNothing)
{
    Sheet owner;
    Sheet other;
    MapDef* map = owner.addBitmap("tex", makeBitmap(0, 4, 4).get());
    ASSERT_NE(map, nullptr);
    // unlock takes the count from 1 to 0, ready for removal.
    map->unlock();
    try
    {
        other.removeMapDef(map);
        ADD_FAILURE() << "no fatal assertion";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(e.message, "Sheet::removeMapDef: bad target");
    }
    EXPECT_EQ(owner.getMapDefs(), map);
    // The 4-wide texture still takes columns 0..3 of row 0.
    EXPECT_EQ(owner.getRow(0).freeStart, 4);
    // other does not hold map, so releasing it there returns false.
    EXPECT_FALSE(other.releaseMapDef(map));
    owner.removeMapDef(map);
    EXPECT_TRUE(owner.isEmpty());
}

TEST_F(TextureManagerTest, UnlockingWithoutAReferenceIsFatal)
{
    MapDef* map = VXTextureManager::registerTexture("tex", makeBitmap(0, 4, 4).get());
    ASSERT_NE(map, nullptr);
    try
    {
        map->unlock();
        ADD_FAILURE() << "no fatal assertion";
    }
    catch (const AssertException& e)
    {
        // A registered texture starts at count 0, so there is no reference to drop.
        EXPECT_STREQ(e.message, "MapDef::unlock: invalid lock count");
    }
    EXPECT_EQ(map->getLockCount(), 0);
}

TEST_F(TextureManagerTest, DeletingAPageThatHoldsTexturesIsFatal)
{
    // A throw out of ~Sheet, which is noexcept by default, would end the program. So here fatal
    // assertions go to message boxes, which BoxRecorder records and answers.
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);
    Sheet* sheet = new Sheet;
    ASSERT_NE(sheet->addBitmap("held", makeBitmap(0, 4, 4).get()), nullptr);
    // The texture added above is still locked, so both destructors complain: the sheet's first,
    // then the texture's.
    delete sheet;
    const std::vector<std::string> expected = {"Sheet::~Sheet: must remove references first",
                                               "MapDef::~MapDef: must unlock first"};
    EXPECT_EQ(boxes.texts(), expected);
}

} // namespace
