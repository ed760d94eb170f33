// The editor's program-wide state under test: the document, the texture the texture dialog
// keeps, the palettes, the texture pages its materials fill, the search path its reads move, the
// class tables its start-up registers, the installed drawing function table, the raster list and
// the display's system palette. The cases of one test program share all of it, so each case
// meets it as the program starts and leaves it so.
#pragma once

#include "classtables.h"
#include "displaystate.h"
#include "g_cds.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "mlstate.h"
#include "mteditte.h"
#include "vxstate.h"

// Declare it before the case's dialogs, canvases and hosts, so that they are gone when it puts
// the state back.
class EditorStateScope
{
public:
    EditorStateScope() : fTable(GFXCDSSurface::setFunctionTable(nullptr)) { clear(); }
    ~EditorStateScope()
    {
        clear();
        GFXCDSSurface::setFunctionTable(fTable);
    }
    EditorStateScope(const EditorStateScope&) = delete;
    EditorStateScope& operator=(const EditorStateScope&) = delete;

private:
    static void clear()
    {
        // The document's materials hold texture references: they go before the pages.
        theMaterialListEdit.reset();
        mtEditTexture::forgetTexture();
        theEnginePalette.reset();
        theApplicationPalette.reset();
        (void)theIdentityPalette.DeleteObject();
        emptyTextureManager();
        GFXSurface::deleteRasterList();
    }

    GFXFunctionTable* fTable;
    ClassRegistryScope fClasses;
    SearchPathScope fSearchPath;
    DisplayStateScope fDisplay;
};
