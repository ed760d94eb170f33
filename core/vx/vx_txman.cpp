// Texture manager: pages of packed texture pixels, shared by name and reference count.
#include "vx_txman.h"

#include <cstring>

#include "assertlog.h"
#include "vx_search.h"

// Head of the list of texture pages. New pages are pushed on the front, and deleting the head
// deletes every page behind it.
Sheet* VXTextureManager::sfSheetList = nullptr;
// Count of pages in the list. placeBitmap raises it, purgeEmptySheets lowers it, and init and
// shutdown set it to 0.
int32_t VXTextureManager::sfnSheets = 0;
// When set, readBitmap asks this hook for the bitmap instead of opening the name along the search
// path.
VXTextureLoadHook VXTextureManager::sfLoadHook = nullptr;
// When set, loadTexture hands each bitmap it read to this hook after placement; otherwise the
// bitmap is freed on return.
VXTextureReleaseHook VXTextureManager::sfReleaseHook = nullptr;

namespace
{

// Copies the name with its terminator. Name must not be null, since strlen reads it.
std::unique_ptr<char[]> copyName(const char* name)
{
    const size_t length = std::strlen(name);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), name, length + 1);
    return copy;
}

} // namespace

// ---- MapDef ----------------------------------------------------------------------------------

MapDef::MapDef(const char* name, std::unique_ptr<GFXBitmap> textureBitmap, GFXBitmap* pageBitmap,
               const IntPoint2* origin, const IntPoint2* extent)
    : fLockCount(1), fpTextureBitmap(std::move(textureBitmap)), fpSheetBitmap(pageBitmap),
      fpName(copyName(name)), fOrigin{static_cast<float>(origin->x), static_cast<float>(origin->y)},
      fExtent{static_cast<float>(extent->x), static_cast<float>(extent->y)}, fpNext(nullptr)
{
}

// Destroys this texture and every texture chained after it.
MapDef::~MapDef()
{
    AssertFatal(fLockCount == 0, "MapDef::~MapDef: must unlock first");
    fpName.reset();
    fpTextureBitmap.reset();
    // The chain is deleted one entry at a time: a full page holds thousands of textures,
    // too many for one nested destructor call each.
    MapDef* next = fpNext;
    fpNext = nullptr;
    while (next != nullptr)
    {
        MapDef* after = next->fpNext;
        next->fpNext = nullptr;
        delete next;
        next = after;
    }
}

// Each hit in findMapDef adds one. The constructor starts the count at 1 for whoever placed the
// texture.
void MapDef::lock()
{
    fLockCount++;
}

void MapDef::unlock()
{
    AssertFatal(fLockCount > 0, "MapDef::unlock: invalid lock count");
    // Past the fatal box the count stays at 0, so the texture can still leave its page.
    if (fLockCount > 0)
        fLockCount--;
}

// A texture at 0 is removed from its page by releaseMapDef.
bool MapDef::isUnlocked() const
{
    return fLockCount == 0;
}

// ---- Sheet -----------------------------------------------------------------------------------

Sheet::Sheet() : fpPage(GFXBitmap::create(kSize, kSize, 8)), fpMapDefs(nullptr), fpNext(nullptr)
{
    // Texels outside every texture are the same on every run.
    if (fpPage != nullptr)
        std::memset(fpPage->bits, 0, static_cast<size_t>(fpPage->imageSize));
    // Every row starts as one free run covering the whole page width.
    resetRows();
}

Sheet::~Sheet()
{
    // Any texture still listed would be deleted here along with its chain.
    AssertFatal(fpMapDefs == nullptr, "Sheet::~Sheet: must remove references first");
    delete fpMapDefs;
    fpPage.reset();
    // As with texture chains, the rest of the list goes one sheet at a time.
    Sheet* next = fpNext;
    fpNext = nullptr;
    while (next != nullptr)
    {
        Sheet* after = next->fpNext;
        next->fpNext = nullptr;
        delete next;
        next = after;
    }
}

// Each row keeps one contiguous free run (freeStart, freeWidth). Placement only cuts it from the
// left or the right, so the run never splits.
void Sheet::resetRows()
{
    for (SheetRow& row : fpRows)
        row = SheetRow{0, kSize};
}

// Linear strcmp search. A hit comes back with one more lock, which the caller gives back through
// unloadTexture.
MapDef* Sheet::findMapDef(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (MapDef* map = fpMapDefs; map != nullptr; map = map->fpNext)
    {
        if (std::strcmp(map->fpName.get(), name) == 0)
        {
            map->lock();
            return map;
        }
    }
    return nullptr;
}

// For example, width 64, height 32 and stride 64 need imageSize of at least 31*64+64 = 2048 bytes.
// The bounds are checked in 64 bits so the product cannot overflow.
bool Sheet::isPlaceable(const GFXBitmap* bitmap)
{
    if (bitmap == nullptr)
        return false;
    const int64_t width = bitmap->getWidth();
    const int64_t height = bitmap->getHeight();
    const int64_t stride = bitmap->getStride();
    if (width > kSize || stride > kSize)
    {
        AssertWarning(false, "Bitmap too wide");
        return false;
    }
    if (height > kSize)
    {
        AssertWarning(false, "Bitmap too tall");
        return false;
    }
    // The copy reads width bytes of each row, rows stride bytes apart.
    const bool usable = width >= 1 && height >= 1 && stride >= width && bitmap->bitDepth == 8 &&
                        bitmap->bits != nullptr &&
                        bitmap->imageSize >= (height - 1) * stride + width;
    AssertWarning(usable, "Bitmap unusable as a texture");
    return usable;
}

// The freeWidth test is a quick filter on the top row of a band before the full per-row check.
MapDef* Sheet::addBitmap(const char* name, const GFXBitmap* bitmap)
{
    if (fpPage == nullptr || name == nullptr || !isPlaceable(bitmap))
        return nullptr;
    const int32_t width = bitmap->getWidth();
    const int32_t height = bitmap->getHeight();
    // The first fit from the top wins; flush left is tried before flush right.
    for (int32_t top = 0; top <= kSize - height; top++)
    {
        const SheetRow& row = fpRows[top];
        if (row.freeWidth < width)
            continue;
        if (fitsFlushLeft(top, width, height))
            return place(name, bitmap, row.freeStart, top, true);
        if (fitsFlushRight(top, width, height))
            return place(name, bitmap, row.freeStart + row.freeWidth - width, top, false);
    }
    return nullptr;
}

// True when every row of the band has its free run starting at the same column. The block then
// takes the left edge of each run. For example, runs starting at 10 with a width of 20 take
// columns 10..29, and freeStart becomes 30.
bool Sheet::fitsFlushLeft(int32_t top, int32_t width, int32_t height) const
{
    const int32_t start = fpRows[top].freeStart;
    for (int32_t y = top; y < top + height; y++)
    {
        if (fpRows[y].freeStart != start || fpRows[y].freeWidth < width)
            return false;
    }
    return true;
}

// The mirror of fitsFlushLeft: every row's free run must end at the same column, so the block
// takes the right end of each run and freeStart stays put.
bool Sheet::fitsFlushRight(int32_t top, int32_t width, int32_t height) const
{
    const int32_t end = fpRows[top].freeStart + fpRows[top].freeWidth;
    for (int32_t y = top; y < top + height; y++)
    {
        if (fpRows[y].freeStart + fpRows[y].freeWidth != end || fpRows[y].freeWidth < width)
            return false;
    }
    return true;
}

// The rect's corners are inclusive, so the extent stored is width-1 by height-1. A 16x8 bitmap at
// (0,0) gives rect (0,0,15,7).
MapDef* Sheet::place(const char* name, const GFXBitmap* bitmap, int32_t x, int32_t top,
                     bool flushLeft)
{
    const int32_t width = bitmap->getWidth();
    const int32_t height = bitmap->getHeight();
    const IntRect rect(x, top, x + width - 1, top + height - 1);
    std::unique_ptr<GFXBitmap> view = fpPage->createSubBitmap(&rect);
    // Failing here leaves the rows untouched, so no space is lost.
    if (view == nullptr)
        return nullptr;
    for (int32_t y = 0; y < height; y++)
    {
        SheetRow& row = fpRows[top + y];
        if (flushLeft)
            row.freeStart += width;
        row.freeWidth -= width;
        // Copies only the bitmap's width bytes of each row. isPlaceable has already checked those
        // bytes exist.
        std::memcpy(fpPage->getAddress(x, top + y), bitmap->getAddress(0, y),
                    static_cast<size_t>(width));
    }
    const IntPoint2 origin(x, top);
    const IntPoint2 extent(width - 1, height - 1);
    // The new texture holds one lock and becomes the head of this page's list.
    MapDef* map = new MapDef(name, std::move(view), fpPage.get(), &origin, &extent);
    map->fpNext = fpMapDefs;
    fpMapDefs = map;
    return map;
}

// Walks the list through a pointer to each link, so removing the head and removing an inner entry
// take the same path.
void Sheet::removeMapDef(MapDef* map)
{
    MapDef** link = &fpMapDefs;
    while (*link != nullptr && *link != map)
        link = &(*link)->fpNext;
    if (*link == nullptr)
    {
        AssertFatal(false, "Sheet::removeMapDef: bad target");
        return;
    }
    // Unlinked first: deleting a MapDef deletes the chain behind it.
    *link = map->fpNext;
    map->fpNext = nullptr;
    delete map;
    // Space inside a page is only given back once the whole page is free.
    if (fpMapDefs == nullptr)
        resetRows();
}

// True whenever map is on this page, even if another lock keeps it alive. Callers use the result
// only to stop searching.
bool Sheet::releaseMapDef(MapDef* map)
{
    for (MapDef* entry = fpMapDefs; entry != nullptr; entry = entry->fpNext)
    {
        if (entry == map)
        {
            map->unlock();
            if (map->isUnlocked())
                removeMapDef(map);
            return true;
        }
    }
    return false;
}

// ---- VXTextureManager ------------------------------------------------------------------------

MapDef* VXTextureManager::loadTexture(const char* name)
{
    // An existing texture comes back with one more lock; a newly placed one comes back with its
    // count at 1.
    if (name == nullptr)
        return nullptr;
    if (MapDef* map = findMapDef(name))
        return map;
    std::unique_ptr<GFXBitmap> bitmap = readBitmap(name);
    if (bitmap == nullptr)
        return nullptr;
    MapDef* map = placeBitmap(name, bitmap.get());
    releaseBitmap(std::move(bitmap));
    return map;
}

// Either path returns with no lock added by this call. A newly registered texture sits at 0 locks,
// so after a later loadTexture, one unloadTexture removes it.
MapDef* VXTextureManager::registerTexture(const char* name, const GFXBitmap* bitmap)
{
    if (bitmap == nullptr || name == nullptr)
        return nullptr;
    if (MapDef* map = findMapDef(name))
    {
        // The page's pixels stay; only the search's reference is given back.
        map->unlock();
        return map;
    }
    MapDef* map = placeBitmap(name, bitmap);
    if (map != nullptr)
        map->unlock();
    return map;
}

// Tries every page in list order. A map on no page is a fatal assertion.
void VXTextureManager::unloadTexture(MapDef* map)
{
    for (Sheet* sheet = sfSheetList; sheet != nullptr; sheet = sheet->fpNext)
    {
        if (sheet->releaseMapDef(map))
            return;
    }
    AssertFatal(false, "VXTextureManager::unloadTexture: bad map def");
}

// Only resets the globals and frees nothing. Pages from before are dropped unless shutdown ran
// first.
void VXTextureManager::init()
{
    sfSheetList = nullptr;
    sfnSheets = 0;
}

// Deleting the head frees the whole page chain. Each page asserts that its textures were removed
// first.
void VXTextureManager::shutdown()
{
    delete sfSheetList;
    sfSheetList = nullptr;
    sfnSheets = 0;
}

// Empty pages are unlinked through the pointer-to-link walk and deleted one by one; pages that
// still hold textures stay in order.
void VXTextureManager::purgeEmptySheets()
{
    Sheet** link = &sfSheetList;
    while (*link != nullptr)
    {
        Sheet* sheet = *link;
        if (!sheet->isEmpty())
        {
            link = &sheet->fpNext;
            continue;
        }
        *link = sheet->fpNext;
        sheet->fpNext = nullptr;
        delete sheet;
        sfnSheets--;
    }
}

MapDef* VXTextureManager::findMapDef(const char* name)
{
    for (Sheet* sheet = sfSheetList; sheet != nullptr; sheet = sheet->fpNext)
    {
        if (MapDef* map = sheet->findMapDef(name))
            return map;
    }
    return nullptr;
}

// The hook, when set, decides the result alone, and a null from it means no texture. Otherwise the
// file is read through the provider or the search path.
std::unique_ptr<GFXBitmap> VXTextureManager::readBitmap(const char* name)
{
    if (sfLoadHook != nullptr)
        return std::unique_ptr<GFXBitmap>(sfLoadHook(name));
    StreamIO* stream = VXOpenReadStream(name);
    if (stream == nullptr)
        return nullptr;
    std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::load(stream, GFX_BMP_READ_PIXELS);
    VXCloseReadStream(stream);
    return bitmap;
}

// Without a hook, the unique_ptr frees the bitmap when this function returns.
void VXTextureManager::releaseBitmap(std::unique_ptr<GFXBitmap> bitmap)
{
    // The hook takes the bitmap over.
    if (sfReleaseHook != nullptr)
        sfReleaseHook(bitmap.release());
}

// First fit over existing pages, newest first. Only when none fits is a page created and put at
// the front. If that page's bitmap could not be made, addBitmap returns null and the empty page
// stays listed.
MapDef* VXTextureManager::placeBitmap(const char* name, const GFXBitmap* bitmap)
{
    // Checked once here, so that a bitmap no page can take never opens an empty one.
    if (!Sheet::isPlaceable(bitmap))
        return nullptr;
    for (Sheet* sheet = sfSheetList; sheet != nullptr; sheet = sheet->fpNext)
    {
        if (MapDef* map = sheet->addBitmap(name, bitmap))
            return map;
    }
    Sheet* sheet = new Sheet;
    sheet->fpNext = sfSheetList;
    sfSheetList = sheet;
    sfnSheets++;
    return sheet->addBitmap(name, bitmap);
}
