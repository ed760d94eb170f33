// The render interface: the 3D shape library's link to a drawing surface. One
// interface at a time is locked; materials reach it for nearest-colour lookups.
#ifndef VX_RENDI_H
#define VX_RENDI_H

#include <cstdint>

class GFXSurface;
class VXMaterialList;

class VXRenderInterface
{
public:
    explicit VXRenderInterface(GFXSurface* surface) : fpSurface(surface), fpMaterialList(nullptr) {}

    // The locked interface; null (after a fatal assertion) when none is locked.
    static VXRenderInterface* GetLocked();
    // The palette index of the surface's palette nearest to rgb (red in the lowest byte);
    // 0 (after a fatal assertion) when the surface has no palette.
    int getNearestColor(int32_t rgb) const;

    GFXSurface* fpSurface;          // the surface drawn on, borrowed
    VXMaterialList* fpMaterialList; // the installed list, borrowed; none at construction

    // The one program-wide locked interface; set by locking an interface, cleared by unlocking it.
    static VXRenderInterface* sfpLocked;
};

#endif
