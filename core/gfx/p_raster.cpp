// The one raster list's life cycle and its helpers: the shade scaling of GFXDrawPoly, the
// two checks run on a finished list, the text log "raster.log" and the dumps written into it.
#include "p_raster.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "assertlog.h"
#include "g_surfac.h"
#include "m_int32.h"

GFXEdgeState gfxEdgeState;

// ---- The raster list ----

namespace
{

GFXRasterList sfRasterList;

// Gives back the pool; no stage may split into or walk it afterwards.
void freeRasterPool(GFXRasterList& list)
{
    delete[] list.pool;
    list.pool = nullptr;
    list.first = nullptr;
    list.nextFree = nullptr;
    list.maxRasters = 0;
    list.unusedRasters = 0;
}

} // namespace

bool GFXSurface::createRasterList(std::int32_t rasters)
{
    if (rasters <= 0)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXSurface::createRasterList: Invalid number of entries.");
        return false;
    }
    // A list made again replaces the old pool; usage is reported only when the list goes.
    freeRasterPool(sfRasterList);
    // Zeroed, so that a stage reading a field before it writes it finds no stale memory.
    GFXRaster* pool = new (std::nothrow) GFXRaster[static_cast<std::size_t>(rasters)]();
    if (!pool)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       "GFXSurface::createRasterList: list allocation failed.");
        return false;
    }
    for (std::int32_t i = 0; i < rasters; ++i)
        pool[i].f = GFX_RASTER_UNUSED;
    sfRasterList.pool = pool;
    sfRasterList.topY = 0;
    sfRasterList.height = 0;
    sfRasterList.maxRasters = rasters;
    sfRasterList.unusedRasters = rasters;
    return true;
}

void GFXSurface::deleteRasterList()
{
    GFXRasterList& list = sfRasterList;
    if (!list.pool)
        return;
    std::int32_t untouched = 0;
    for (std::int32_t i = 0; i < list.maxRasters; ++i)
        if (list.pool[i].f & GFX_RASTER_UNUSED)
            ++untouched;
    if (untouched == 0)
    {
        AssertLog::log(
            ASSERT_WARNING, __FILE__, __LINE__,
            formatMessage("ALL %d rasters were used!  Possible memory overflow.", list.maxRasters));
        AssertLog::log(ASSERT_MESSAGE, __FILE__, __LINE__, "Increase the size of the raster table");
    }
    AssertLog::log(
        ASSERT_MESSAGE, __FILE__, __LINE__,
        formatMessage("%d of %d Rasters Used", list.maxRasters - untouched, list.maxRasters));
    freeRasterPool(list);
}

GFXRasterList* GFXSurface::getRasterList()
{
    return &sfRasterList;
}

namespace
{

constexpr int SCALED_SHADES = 32; // clipped polygons have at most 16 vertices
std::int32_t sfaScaledShades[SCALED_SHADES];

std::FILE* sfpRasterLog = nullptr;

// v truncated toward zero; INT32_INDEFINITE for NaN or a value outside int32, as the x87
// answers.
std::int32_t truncToInt32(float v)
{
    const double t = std::trunc(static_cast<double>(v));
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return INT32_INDEFINITE;
    return static_cast<std::int32_t>(t);
}

void writeLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

void writeLogLine(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    writeRasterLog(line);
}

unsigned hex(std::int32_t v)
{
    return static_cast<unsigned>(v);
}

// Calls visit(raster, scanline) for each raster of the chain; false when the chain is
// longer than the pool (it must then run in a cycle or outside the pool).
template <typename Visit> bool walkChain(const GFXRasterList* list, Visit visit)
{
    std::int32_t y = list->topY;
    std::int32_t seen = 0;
    for (const GFXRaster* r = list->first; r; r = r->next)
    {
        if (++seen > list->maxRasters)
            return false;
        if (r->f & GFX_RASTER_NEWLINE)
            y = wrapAdd32(y, 1);
        if (!visit(*r, y))
            return false;
    }
    return true;
}

} // namespace

// ---- Helpers of GFXDrawPoly ----

void scaleShades(GFXPoly* poly, std::int32_t shadeMax)
{
    if (!poly->shades)
        return;
    const std::int32_t n = poly->vertexCount < SCALED_SHADES ? poly->vertexCount : SCALED_SHADES;
    for (std::int32_t i = 0; i < n; ++i)
        sfaScaledShades[i] = wrapMul32(poly->shades[i], shadeMax);
    poly->shades = sfaScaledShades;
}

bool rasterListInRect(const GFXRasterList* list, const IntRect* r)
{
    return walkChain(list,
                     [r](const GFXRaster& raster, std::int32_t y)
                     {
                         if (raster.f & GFX_RASTER_EMPTY)
                             return true;
                         const std::int64_t last = std::int64_t{raster.x} + raster.cnt;
                         return y >= r->topLeft.y && y <= r->bottomRight.y &&
                                raster.x >= r->topLeft.x && raster.cnt >= 0 &&
                                last <= r->bottomRight.x;
                     });
}

bool rasterListHazeValid(const GFXRasterList* list, std::int32_t linear)
{
    return walkChain(list,
                     [list, linear](const GFXRaster& raster, std::int32_t)
                     {
                         if (raster.f & GFX_RASTER_EMPTY)
                             return true;
                         const std::int32_t step = linear ? list->sz : raster.sz;
                         const std::int64_t last =
                             std::int64_t{raster.z} + std::int64_t{step} * raster.cnt;
                         return raster.z >= 0 && last >= 0;
                     });
}

// ---- The raster log ----

void openRasterLog(const char* fileName)
{
    closeRasterLog();
    sfpRasterLog = std::fopen(fileName, "a+");
}

void writeRasterLog(const char* text)
{
    if (!sfpRasterLog)
        return;
    std::fputs(text, sfpRasterLog);
    std::fflush(sfpRasterLog);
}

void closeRasterLog()
{
    if (!sfpRasterLog)
        return;
    std::fclose(sfpRasterLog);
    sfpRasterLog = nullptr;
}

// ---- Dumps ----

void GFXPoly::dump() const
{
    writeLogLine("vertexCount: %d  flags: %08x  color: %d  transLevel: %d\n", vertexCount,
                 hex(flags), color, transLevel);
    for (std::int32_t i = 0; i < vertexCount; ++i)
    {
        const GFXVertex* p = vertices[i];
        writeLogLine("%d - x: %d  y: %d  z: %d  w: %f\n", i, p->x, p->y, p->z,
                     static_cast<double>(p->w));
        if (flags & GFX_POLY_HAZE)
            writeLogLine("     haze: %08x\n", hex(hazes[i]));
        if (flags & GFX_POLY_TEXTURE)
            writeLogLine("     u: %d  v: %d\n", truncToInt32(texCoords[i]->x),
                         truncToInt32(texCoords[i]->y));
    }
}

void GFXRasterList::dump() const
{
    writeLogLine("Top y: %d  Height: %d  Max Rasters: %d  Unused Rasters: %d\n", topY, height,
                 maxRasters, unusedRasters);
    writeLogLine("su: %08x  sv: %08x  sw: %08x  ss: %08x  sz: %08x\n", hex(fSU), hex(fSV), hex(fSW),
                 hex(ss), hex(sz));
    writeLogLine("color: %d  hazeShift: %d\n\nRasters:\n", color, hazeShift);
    // A chain longer than the pool is dumped as far as the pool reaches.
    walkChain(this,
              [](const GFXRaster& r, std::int32_t)
              {
                  writeLogLine(
                      "f: %x  lx: %d  rx: %d  x: %d  z: %x  s: %x  u: %x  v: %x  w: %x  sz: %x  "
                      "ss: %x  su: %x  sv: %x  sw: %x  cnt: %d\n",
                      hex(r.f), r.lx, r.rx, r.x, hex(r.z), hex(r.s), hex(r.u), hex(r.v), hex(r.w),
                      hex(r.sz), hex(r.ss), hex(r.su), hex(r.sv), hex(r.sw), r.cnt);
                  return true;
              });
}
