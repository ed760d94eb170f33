// The program-wide raster list's header under test. Every draw leaves its texture, shade map
// and translucency table pointers and its steps in the header, pointing into the case's own
// buffers, so a case that draws through the list puts the header back as it found it.
#pragma once

#include "g_surfac.h"
#include "p_raster.h"

class RasterListHeaderScope
{
public:
    RasterListHeaderScope() : fSaved(*GFXSurface::getRasterList()) {}
    ~RasterListHeaderScope()
    {
        // The pool belongs to createRasterList and deleteRasterList, whatever ran meanwhile.
        GFXRasterList* list = GFXSurface::getRasterList();
        GFXRasterList restored = fSaved;
        restored.pool = list->pool;
        restored.maxRasters = list->maxRasters;
        *list = restored;
    }
    RasterListHeaderScope(const RasterListHeaderScope&) = delete;
    RasterListHeaderScope& operator=(const RasterListHeaderScope&) = delete;

private:
    GFXRasterList fSaved;
};
