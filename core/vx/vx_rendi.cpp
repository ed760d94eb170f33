// The render interface's lock pointer and its colour lookup.
#include "vx_rendi.h"

#include "assertlog.h"
#include "g_pal.h"
#include "g_surfac.h"

VXRenderInterface* VXRenderInterface::sfpLocked = nullptr;

VXRenderInterface* VXRenderInterface::GetLocked()
{
    AssertFatal(sfpLocked != nullptr, "VXRenderInterface::GetLocked: must call lock() first");
    return sfpLocked;
}

int VXRenderInterface::getNearestColor(int32_t rgb) const
{
    GFXPalette* palette = fpSurface != nullptr ? fpSurface->getPalette() : nullptr;
    if (palette == nullptr)
    {
        AssertFatal(false, "VXRenderInterface::getNearestColor: no palette installed");
        return 0;
    }
    return palette->getNearestColor(rgb);
}
