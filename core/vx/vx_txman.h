// Texture manager: texture bitmaps packed by name into shared 256 x 256 8-bit pages.
// A texture is loaded once per name and shared by reference count; drawing code uses the
// whole page as the polygon's texture and the texture's rectangle in it as its coordinates.
#ifndef VX_TXMAN_H
#define VX_TXMAN_H

#include <cstdint>
#include <memory>

#include "g_bitmap.h"

class Sheet;

// One texture's place on a page.
class MapDef
{
    friend class Sheet;

public:
    // Copies the name and takes the texture bitmap; origin and extent are stored as floats;
    // one reference.
    MapDef(const char* name, std::unique_ptr<GFXBitmap> textureBitmap, GFXBitmap* pageBitmap,
           const IntPoint2* origin, const IntPoint2* extent);
    // The count must be 0; frees the name and the texture bitmap, then the rest of its chain.
    ~MapDef();
    MapDef(const MapDef&) = delete;
    MapDef& operator=(const MapDef&) = delete;

    void lock();             // one more reference
    void unlock();           // one less; fatal when there is none to give back
    bool isUnlocked() const; // no references

    GFXBitmap* getSheetBitmap() const { return fpSheetBitmap; }           // the whole page
    GFXBitmap* getTextureBitmap() const { return fpTextureBitmap.get(); } // its rectangle
    const char* getName() const { return fpName.get(); }
    int32_t getLockCount() const { return fLockCount; }
    // Column and row of the texture's top-left pixel in the page.
    const float* getOrigin() const { return fOrigin; }
    // The texture's width - 1 and height - 1.
    const float* getExtent() const { return fExtent; }
    MapDef* getNext() const { return fpNext; }

private:
    int32_t fLockCount;
    std::unique_ptr<GFXBitmap> fpTextureBitmap; // a view of the page
    GFXBitmap* fpSheetBitmap;                   // borrowed from the page
    std::unique_ptr<char[]> fpName;
    float fOrigin[2];
    float fExtent[2];
    MapDef* fpNext; // owned: deleting a MapDef deletes the rest of its chain
};

// The free pixels of one page row: one run from column freeStart, freeWidth long.
struct SheetRow
{
    int32_t freeStart;
    int32_t freeWidth;
};

// One 256 x 256 page and the textures placed on it.
class Sheet
{
    friend class VXTextureManager;

public:
    static constexpr int32_t kSize = 256; // pixels per row and rows per page

    // Creates the page; a page that cannot be created leaves the sheet placing nothing.
    Sheet();
    // The texture list must be empty; deletes the page and then the rest of the sheet list.
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    void resetRows(); // every row free again
    // The texture of exactly that name with one more reference, or null.
    MapDef* findMapDef(const char* name);
    // Copies the bitmap's pixels into the first place that fits; the new texture (one
    // reference), or null when the bitmap is bad or does not fit.
    MapDef* addBitmap(const char* name, const GFXBitmap* bitmap);
    // Unlinks and deletes the texture; all rows are free again once the page is empty.
    void removeMapDef(MapDef* map);
    // Gives back one reference of a texture of this page, removing it at 0; false when the
    // texture is not on this page.
    bool releaseMapDef(MapDef* map);
    bool isEmpty() const { return fpMapDefs == nullptr; }

    const SheetRow& getRow(int32_t row) const { return fpRows[row]; }
    GFXBitmap* getPage() const { return fpPage.get(); }
    MapDef* getMapDefs() const { return fpMapDefs; }
    Sheet* getNext() const { return fpNext; }

    // Whether the texture manager can place this bitmap at all: 1 to 256 pixels wide and tall,
    // rows at most 256 bytes apart, 8 bits deep, with all the pixels its rows need. Logs a
    // warning and answers false otherwise.
    [[nodiscard]] static bool isPlaceable(const GFXBitmap* bitmap);

private:
    bool fitsFlushLeft(int32_t top, int32_t width, int32_t height) const;
    bool fitsFlushRight(int32_t top, int32_t width, int32_t height) const;
    MapDef* place(const char* name, const GFXBitmap* bitmap, int32_t x, int32_t top,
                  bool flushLeft);

    SheetRow fpRows[kSize];
    std::unique_ptr<GFXBitmap> fpPage;
    MapDef* fpMapDefs; // owned, newest first
    Sheet* fpNext;     // owned: deleting a sheet deletes the rest of the list
};

// Replaces the reading of texture files when set.
using VXTextureLoadHook = GFXBitmap* (*)(const char* name);
// Replaces the deletion of a loaded bitmap after its pixels were copied when set.
using VXTextureReleaseHook = void (*)(GFXBitmap* bitmap);

// The program-wide list of pages, newest first.
class VXTextureManager
{
public:
    VXTextureManager() = delete;

    // The texture of that name with one more reference, loaded through the search path and
    // placed when no page holds it; null when the file cannot be read or placed.
    [[nodiscard]] static MapDef* loadTexture(const char* name);
    // Enters a bitmap the caller keeps under a name, leaving the reference count as it was
    // (0 for a new texture); an existing texture of that name keeps its pixels. Null for a
    // null or unplaceable bitmap.
    static MapDef* registerTexture(const char* name, const GFXBitmap* bitmap);
    // Gives back one reference; at 0 the texture leaves its page.
    static void unloadTexture(MapDef* map);

    static void init();             // forgets every page without freeing it
    static void shutdown();         // deletes every page
    static void purgeEmptySheets(); // deletes the pages that hold no texture

    static Sheet* getSheetList() { return sfSheetList; }
    static int32_t getSheetCount() { return sfnSheets; }
    static void setLoadHook(VXTextureLoadHook hook) { sfLoadHook = hook; }
    static void setReleaseHook(VXTextureReleaseHook hook) { sfReleaseHook = hook; }

private:
    static std::unique_ptr<GFXBitmap> readBitmap(const char* name);
    static void releaseBitmap(std::unique_ptr<GFXBitmap> bitmap);
    static MapDef* findMapDef(const char* name);
    static MapDef* placeBitmap(const char* name, const GFXBitmap* bitmap);

    static Sheet* sfSheetList;
    static int32_t sfnSheets;
    static VXTextureLoadHook sfLoadHook;
    static VXTextureReleaseHook sfReleaseHook;
};

#endif
