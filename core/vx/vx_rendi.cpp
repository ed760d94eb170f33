// The render interface: lock protocol, colour lookups and the face set-ups of the nine draw
// types. Every face goes through one static polygon record, so drawing allocates nothing.
#include "vx_rendi.h"

#include <algorithm>

#include "assertlog.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "vx_camera.h"
#include "vx_mat.h"

namespace
{

// Four vertex pointer slots that the record's vertices field points at for its whole life. A face
// fills the first three or four of them, and storePoints writes only that many, so a slot past the
// count can hold a pointer from an older quad.
GFXVertex* sfaVertices[4];
// Shade intensities for the face. Vertex shading reads one entry per vertex. setConstShade writes
// only element 0, and entries 1 to 3 keep what the last face left there.
int32_t sfaShades[4];
// Texture coordinates after the material's transform, written in place. Perspective faces then
// scale them by w in the same array.
FloatPoint2 sfaTexCoords[4];
// Set up once: the record's texCoords points here whenever a face has coordinates.
FloatPoint2* sfaTexCoordPointers[4] = {&sfaTexCoords[0], &sfaTexCoords[1], &sfaTexCoords[2],
                                       &sfaTexCoords[3]};

// Rows per haze level in the palette's shade map. The intensity range 0 to 0xFFFF maps to rows by
// (intensity * 32) >> 16: for example 0x8000 gives row 16 and 0xFFFF gives row 31.
constexpr int SHADE_ROWS_PER_LEVEL = 32;

// The locked interface's surface; null (after GetLocked's fatal assertion) when none is locked.
GFXSurface* lockedSurface()
{
    // When nothing is locked this returns null, and each draw call then returns without drawing.
    VXRenderInterface* ri = VXRenderInterface::GetLocked();
    return ri != nullptr ? ri->fpSurface : nullptr;
}

// Copies the pointers only, so the caller's vertices must stay valid until the draw call returns.
// The count must be 3 or 4 to fit the slots.
void storePoints(GFXVertex* const* v, int count)
{
    for (int i = 0; i < count; ++i)
        sfaVertices[i] = v[i];
    // The count also decides how many shades meanShade averages.
    VXRenderInterface::sfPoly.vertexCount = count;
}

// Checked before anything is stored. A rejected face therefore leaves the record exactly as the
// previous face set it.
bool anyNull(GFXVertex* const* v, int count)
{
    for (int i = 0; i < count; ++i)
        if (v[i] == nullptr)
            return true;
    return false;
}

// The material maps each input coordinate into sfaTexCoords. The record is then pointed at the
// fixed pointer table, which undoes an earlier clearTextureCoords.
void transformCoords(const VXMaterial* material, const FloatPoint2* const* t, int count)
{
    material->transformTextures(count, t, sfaTexCoords);
    VXRenderInterface::sfPoly.texCoords = sfaTexCoordPointers;
}

// Scales each already transformed coordinate by its vertex's w, in place, so it must run after
// transformCoords. For example, (0.5, 0.25) with w 2 becomes (1.0, 0.5).
void weighCoords(const GFXVertex* const* v, int count)
{
    for (int i = 0; i < count; ++i)
        sfaTexCoords[i] *= v[i]->w;
}

// The mean of the face's shades, for a face whose Gouraud shading has no renderer.
int32_t meanShade()
{
    // Uses the count from the last successful SetPoints. drawTextured only reaches this after
    // SetPoints, so the count is 3 or 4 and never 0.
    const int count = VXRenderInterface::sfPoly.vertexCount;
    // The sum is 64-bit so that four large intensities cannot overflow. For example, 0x4000,
    // 0x8000 and 0xC000 give a sum of 0x18000, and dividing by 3 gives 0x8000.
    int64_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum += sfaShades[i];
    return static_cast<int32_t>(sum / count);
}

} // namespace

// No interface is locked at start-up.
VXRenderInterface* VXRenderInterface::sfpLocked = nullptr;
// The record starts with vertices pointing at sfaVertices and every other field null or zero, so
// it has no shades, no coordinates, no texture and no flags.
GFXPoly VXRenderInterface::sfPoly = {sfaVertices, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0};

// ---- Lock state ---------------------------------------------------------------------------

void VXRenderInterface::Lock()
{
    // Checked before the general case so that locking the same interface twice gets its own
    // message.
    if (sfpLocked == this)
    {
        AssertFatal(false, "VXRenderInterface::Lock: must call unlock() first");
        return;
    }
    if (sfpLocked != nullptr)
    {
        AssertFatal(false, "VXRenderInterface::Lock: only one render interface may be locked");
        return;
    }
    // The surface is locked before the interface is recorded as locked. After a fatal assertion
    // returns, the state stays unchanged.
    fpSurface->lock();
    sfpLocked = this;
}

void VXRenderInterface::Unlock()
{
    if (sfpLocked != this)
    {
        AssertFatal(false, "VXRenderInterface::Unlock: must call lock() first");
        return;
    }
    // While a camera is locked, the interface stays locked.
    if (VXCamera::isAnyLocked())
    {
        AssertFatal(false, "VXRenderInterface::Unlock: must unlock camera first");
        return;
    }
    // The surface is unlocked first, and only then is the lock record cleared, mirroring the order
    // in Lock.
    fpSurface->unlock();
    sfpLocked = nullptr;
}

VXRenderInterface* VXRenderInterface::GetLocked()
{
    // Callers still test the result for null, because the assertion may return.
    AssertFatal(sfpLocked != nullptr, "VXRenderInterface::GetLocked: must call lock() first");
    return sfpLocked;
}

// ---- Material list and clipping --------------------------------------------------------------

VXMaterialList* VXRenderInterface::GetMaterialList() const
{
    // As with GetLocked, the list is returned even when it is null, after the assertion.
    AssertFatal(fpMaterialList != nullptr,
                "VXRenderInterface::GetMaterialList: no material list installed");
    return fpMaterialList;
}

// Returning the old list lets a caller install a shape's list and put back the previous one when
// it is done.
VXMaterialList* VXRenderInterface::setMaterialList(VXMaterialList* list)
{
    VXMaterialList* previous = fpMaterialList;
    fpMaterialList = list;
    return previous;
}

int VXRenderInterface::setScreenClipping(int on)
{
    // The flag is read before it is changed. A caller can keep the result and pass it back later:
    // prev = setScreenClipping(0); draw; setScreenClipping(prev).
    const int was = (fpSurface->getFlags() & GFX_SURF_CLIP) != 0 ? 1 : 0;
    fpSurface->setClipping(on != 0);
    return was;
}

// Copies the surface's rectangle into out, which must not be null.
void VXRenderInterface::getClipRect(IntRect* out) const
{
    *out = *fpSurface->getClipRect();
}

// The rectangle is handed straight to the surface.
void VXRenderInterface::setClipRect(const IntRect* rect)
{
    fpSurface->setClipRect(rect);
}

// ---- Colours ---------------------------------------------------------------------------------

int VXRenderInterface::getNearestColor(int32_t rgb) const
{
    // A null surface is treated like a missing palette.
    GFXPalette* palette = fpSurface != nullptr ? fpSurface->getPalette() : nullptr;
    if (palette == nullptr)
    {
        AssertFatal(false, "VXRenderInterface::getNearestColor: no palette installed");
        return 0;
    }
    return palette->getNearestColor(rgb);
}

int VXRenderInterface::getShadeColor(const VXMaterial* material, int32_t intensity) const
{
    const GFXPalette* palette = fpSurface != nullptr ? fpSurface->getPalette() : nullptr;
    if (palette == nullptr)
    {
        AssertFatal(false, "VXRenderInterface::getShadeColor: no palette installed");
        return 0;
    }
    // getShadeMap is called only so the palette raises its own assertion, and the result is
    // ignored.
    if (palette->shadeMap == nullptr)
    {
        (void)palette->getShadeMap(0); // the palette's own fatal assertion
        return 0;
    }
    // An intensity past 0..0xFFFF or a haze level past the map would read outside it: the row
    // is held inside the level and the level's row inside the map.
    const int64_t row = std::clamp<int64_t>((int64_t{intensity} * SHADE_ROWS_PER_LEVEL) >> 16, 0,
                                            SHADE_ROWS_PER_LEVEL - 1);
    // Rows in the whole map: (hazeMax + 1) levels, each holding 1 << shadeShift rows. For example,
    // hazeMax 3 with shadeShift 5 gives 4 << 5 = 128 rows.
    const int64_t mapRows = (int64_t{palette->getHazeMax()} + 1) << palette->shadeShift;
    // The level's first row plus the intensity row. For example, haze level 2, shift 5 and
    // intensity 0x8000 give (2 << 5) + 16 = 80, which is held within 0 to 127.
    const int64_t at = std::clamp<int64_t>(
        (int64_t{palette->hazeLevel} << palette->shadeShift) + row, 0, mapRows - 1);
    // Each map row holds GFX_PAL_NUM_ENTRIES entries, indexed by the material's palette index.
    // Masking the index to its low byte keeps the column inside a 256-entry row.
    return palette->shadeMap[at * GFX_PAL_NUM_ENTRIES + (material->fPaletteIndex & 0xFF)];
}

// ---- Set-up helpers -----------------------------------------------------------------------

bool VXRenderInterface::SetPoints(GFXVertex* v0, GFXVertex* v1, GFXVertex* v2)
{
    // The pointers are gathered into an array so that one null check and one store cover all of
    // them.
    GFXVertex* const v[] = {v0, v1, v2};
    // On a null vertex nothing is stored, and every draw call returns at once.
    if (anyNull(v, 3))
    {
        AssertFatal(false, "SetPoints: null pointer");
        return false;
    }
    storePoints(v, 3);
    return true;
}

bool VXRenderInterface::SetPoints(GFXVertex* v0, GFXVertex* v1, GFXVertex* v2, GFXVertex* v3)
{
    // The four-vertex form follows the same rules as the three-vertex form.
    GFXVertex* const v[] = {v0, v1, v2, v3};
    if (anyNull(v, 4))
    {
        AssertFatal(false, "SetPoints: null pointer");
        return false;
    }
    storePoints(v, 4);
    return true;
}

void VXRenderInterface::setShades(int32_t i0, int32_t i1, int32_t i2)
{
    // Writing the shades and setting the pointer together undoes an earlier clearShades for this
    // face.
    sfaShades[0] = i0;
    sfaShades[1] = i1;
    sfaShades[2] = i2;
    sfPoly.shades = sfaShades;
}

void VXRenderInterface::setShades(int32_t i0, int32_t i1, int32_t i2, int32_t i3)
{
    // The three-vertex form sets entries 0 to 2 and the pointer, and the fourth entry is added
    // here.
    setShades(i0, i1, i2);
    sfaShades[3] = i3;
}

void VXRenderInterface::setConstShade(int32_t intensity)
{
    // Const shading reads only element 0. The pointer is still set so the record counts as shaded.
    sfaShades[0] = intensity;
    sfPoly.shades = sfaShades;
}

void VXRenderInterface::clearShades()
{
    // Colour and unshaded textured faces clear this so that no shades from the previous face stay
    // in the record.
    sfPoly.shades = nullptr;
}

void VXRenderInterface::setTextureCoords(const VXMaterial* material, const FloatPoint2* t0,
                                         const FloatPoint2* t1, const FloatPoint2* t2)
{
    // The three coordinates are passed to the material as an array, in the same order as the
    // vertices.
    const FloatPoint2* const t[] = {t0, t1, t2};
    transformCoords(material, t, 3);
}

void VXRenderInterface::setTextureCoords(const VXMaterial* material, const FloatPoint2* t0,
                                         const FloatPoint2* t1, const FloatPoint2* t2,
                                         const FloatPoint2* t3)
{
    const FloatPoint2* const t[] = {t0, t1, t2, t3};
    transformCoords(material, t, 4);
}

void VXRenderInterface::clearTextureCoords()
{
    // drawSolid clears the coordinates so that colour faces never carry coordinates from an
    // earlier textured face.
    sfPoly.texCoords = nullptr;
}

void VXRenderInterface::setPerspectiveCoords(const VXMaterial* material, const FloatPoint2* t0,
                                             const FloatPoint2* t1, const FloatPoint2* t2,
                                             const GFXVertex* v0, const GFXVertex* v1,
                                             const GFXVertex* v2)
{
    // The transform runs first and the weighting second. The other way round, transformCoords
    // would overwrite the weighted values.
    setTextureCoords(material, t0, t1, t2);
    const GFXVertex* const v[] = {v0, v1, v2};
    weighCoords(v, 3);
}

void VXRenderInterface::setPerspectiveCoords(const VXMaterial* material, const FloatPoint2* t0,
                                             const FloatPoint2* t1, const FloatPoint2* t2,
                                             const FloatPoint2* t3, const GFXVertex* v0,
                                             const GFXVertex* v1, const GFXVertex* v2,
                                             const GFXVertex* v3)
{
    setTextureCoords(material, t0, t1, t2, t3);
    const GFXVertex* const v[] = {v0, v1, v2, v3};
    weighCoords(v, 4);
}

// ---- Drawing --------------------------------------------------------------------------------

void VXRenderInterface::drawLine(int color, const IntPoint2* from, const IntPoint2* to)
{
    // A line is drawn on the locked interface's surface, not on this one's. Note that the colour
    // is passed last to the surface call.
    GFXSurface* surface = lockedSurface();
    if (surface != nullptr)
        surface->drawLine2d(from, to, color);
}

// Colour faces (draw types 1 to 3): no flags, no coordinates; slot 13 when shaded, else 12.
void VXRenderInterface::drawSolid(int color, bool shaded)
{
    GFXSurface* surface = lockedSurface();
    if (surface == nullptr)
        return;
    // Flags are cleared because an earlier textured face may have left its transparent or
    // translucent bits set.
    sfPoly.flags = 0;
    clearTextureCoords();
    // A shaded face reads one shade per vertex, which setShades must already have stored.
    if (shaded)
        surface->drawPolyColorShade(&sfPoly, color);
    else
        surface->drawPolyColor(&sfPoly, color);
}

// Textured faces (draw types 4 to 9), with shades and coordinates already in the record.
void VXRenderInterface::drawTextured(const VXMaterial* material, Shading shading, bool perspective)
{
    // With no interface locked, the face is dropped silently after GetLocked's assertion.
    GFXSurface* surface = lockedSurface();
    if (surface == nullptr)
        return;
    GFXBitmap* texture = material->getTextureBitmap();
    if (texture == nullptr)
        return; // its lock already reported the texture it could not load
    // The flags are rebuilt from the material on every face, so nothing carries over from the last
    // one.
    int32_t flags = 0;
    if (material->fFlags & VX_TEX_TRANSPARENT)
        flags |= GFX_POLY_TRANSPARENT;
    if (material->fFlags & VX_TEX_TRANSLUCENT)
    {
        flags |= GFX_POLY_TRANSLUCENT;
        // transLevel is set here but never reset, so it stays 1 for every later face.
        sfPoly.transLevel = 1;
    }
    // The flag sets the span code has no renderer for take the nearest set that has one.
    if ((flags & GFX_POLY_TRANSLUCENT) && shading != Shading::None)
    {
        shading = Shading::None;
        clearShades();
    }
    // Transparent affine faces with vertex shading drop to a constant shade. meanShade is
    // evaluated before setConstShade overwrites element 0, so it averages the original shades.
    if ((flags & GFX_POLY_TRANSPARENT) && shading == Shading::Vertex && !perspective)
    {
        shading = Shading::Const;
        setConstShade(meanShade());
    }
    // The flags and the texture are stored after the shading has been settled, just before the
    // draw.
    sfPoly.flags = flags;
    sfPoly.texture = texture;
    // The shading and the perspective choice together select one of six surface renderers.
    switch (shading)
    {
    case Shading::None:
        if (perspective)
            surface->drawPolyTexturePersp(&sfPoly);
        else
            surface->drawPolyTexture(&sfPoly);
        break;
    case Shading::Const:
        if (perspective)
            surface->drawPolyTexturePerspConstShade(&sfPoly);
        else
            surface->drawPolyTextureConstShade(&sfPoly);
        break;
    case Shading::Vertex:
        if (perspective)
            surface->drawPolyTexturePerspShade(&sfPoly);
        else
            surface->drawPolyTextureShade(&sfPoly);
        break;
    }
}

// A solid face uses the material's palette index directly, with no lighting.
void VXRenderInterface::drawSolidTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                          GFXVertex* v2)
{
    if (!SetPoints(v0, v1, v2))
        return;
    // The shades are cleared so the record carries no stale values from the previous face.
    clearShades();
    drawSolid(material->fPaletteIndex, false);
}

void VXRenderInterface::drawSolidQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                      GFXVertex* v2, GFXVertex* v3)
{
    if (!SetPoints(v0, v1, v2, v3))
        return;
    clearShades();
    drawSolid(material->fPaletteIndex, false);
}

void VXRenderInterface::drawFlatTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                         GFXVertex* v2, int32_t intensity)
{
    // The points are stored before the colour is looked up, so a null vertex skips the palette
    // work.
    if (!SetPoints(v0, v1, v2))
        return;
    clearShades();
    // The shade colour comes from the palette of the locked interface, which need not be this one.
    VXRenderInterface* ri = GetLocked();
    if (ri != nullptr)
        drawSolid(ri->getShadeColor(material, intensity) & 0xFFFF, false);
}

void VXRenderInterface::drawFlatQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                     GFXVertex* v2, GFXVertex* v3, int32_t intensity)
{
    if (!SetPoints(v0, v1, v2, v3))
        return;
    clearShades();
    // As in drawFlatTriangle, the lookup goes through the locked interface.
    VXRenderInterface* ri = GetLocked();
    if (ri != nullptr)
        drawSolid(ri->getShadeColor(material, intensity) & 0xFFFF, false);
}

void VXRenderInterface::drawSmoothTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                           GFXVertex* v2, int32_t i0, int32_t i1, int32_t i2)
{
    if (!SetPoints(v0, v1, v2))
        return;
    // One intensity per vertex, for Gouraud shading of the solid colour.
    setShades(i0, i1, i2);
    drawSolid(material->fPaletteIndex, true);
}

void VXRenderInterface::drawSmoothQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                       GFXVertex* v2, GFXVertex* v3, int32_t i0, int32_t i1,
                                       int32_t i2, int32_t i3)
{
    if (!SetPoints(v0, v1, v2, v3))
        return;
    setShades(i0, i1, i2, i3);
    drawSolid(material->fPaletteIndex, true);
}

void VXRenderInterface::drawTexturedTriangle(const VXMaterial* material, GFXVertex* v0,
                                             GFXVertex* v1, GFXVertex* v2, const FloatPoint2* t0,
                                             const FloatPoint2* t1, const FloatPoint2* t2)
{
    if (!SetPoints(v0, v1, v2))
        return;
    // Textured faces without lighting clear the shades, and drawTextured's Shading::None keeps it
    // that way.
    clearShades();
    setTextureCoords(material, t0, t1, t2);
    drawTextured(material, Shading::None, false);
}

void VXRenderInterface::drawTexturedQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                         GFXVertex* v2, GFXVertex* v3, const FloatPoint2* t0,
                                         const FloatPoint2* t1, const FloatPoint2* t2,
                                         const FloatPoint2* t3)
{
    if (!SetPoints(v0, v1, v2, v3))
        return;
    clearShades();
    setTextureCoords(material, t0, t1, t2, t3);
    drawTextured(material, Shading::None, false);
}

void VXRenderInterface::drawTexturedFlatTriangle(const VXMaterial* material, GFXVertex* v0,
                                                 GFXVertex* v1, GFXVertex* v2, int32_t intensity,
                                                 const FloatPoint2* t0, const FloatPoint2* t1,
                                                 const FloatPoint2* t2)
{
    if (!SetPoints(v0, v1, v2))
        return;
    // The single intensity goes into element 0, which is all that Const shading reads.
    setConstShade(intensity);
    setTextureCoords(material, t0, t1, t2);
    drawTextured(material, Shading::Const, false);
}

void VXRenderInterface::drawTexturedFlatQuad(const VXMaterial* material, GFXVertex* v0,
                                             GFXVertex* v1, GFXVertex* v2, GFXVertex* v3,
                                             int32_t intensity, const FloatPoint2* t0,
                                             const FloatPoint2* t1, const FloatPoint2* t2,
                                             const FloatPoint2* t3)
{
    if (!SetPoints(v0, v1, v2, v3))
        return;
    setConstShade(intensity);
    setTextureCoords(material, t0, t1, t2, t3);
    drawTextured(material, Shading::Const, false);
}

void VXRenderInterface::drawTexturedSmoothTriangle(const VXMaterial* material, GFXVertex* v0,
                                                   GFXVertex* v1, GFXVertex* v2, int32_t i0,
                                                   int32_t i1, int32_t i2, const FloatPoint2* t0,
                                                   const FloatPoint2* t1, const FloatPoint2* t2)
{
    if (!SetPoints(v0, v1, v2))
        return;
    // The shades are stored before the coordinates. Either order works, because the two arrays are
    // separate.
    setShades(i0, i1, i2);
    setTextureCoords(material, t0, t1, t2);
    drawTextured(material, Shading::Vertex, false);
}

void VXRenderInterface::drawTexturedSmoothQuad(const VXMaterial* material, GFXVertex* v0,
                                               GFXVertex* v1, GFXVertex* v2, GFXVertex* v3,
                                               int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                                               const FloatPoint2* t0, const FloatPoint2* t1,
                                               const FloatPoint2* t2, const FloatPoint2* t3)
{
    if (!SetPoints(v0, v1, v2, v3))
        return;
    setShades(i0, i1, i2, i3);
    setTextureCoords(material, t0, t1, t2, t3);
    drawTextured(material, Shading::Vertex, false);
}

void VXRenderInterface::drawPerspectiveTriangle(const VXMaterial* material, GFXVertex* v0,
                                                GFXVertex* v1, GFXVertex* v2, const FloatPoint2* t0,
                                                const FloatPoint2* t1, const FloatPoint2* t2)
{
    if (!SetPoints(v0, v1, v2))
        return;
    clearShades();
    // The coordinates are weighted by the same vertices that were just stored, so each w matches
    // its point.
    setPerspectiveCoords(material, t0, t1, t2, v0, v1, v2);
    drawTextured(material, Shading::None, true);
}

void VXRenderInterface::drawPerspectiveQuad(const VXMaterial* material, GFXVertex* v0,
                                            GFXVertex* v1, GFXVertex* v2, GFXVertex* v3,
                                            const FloatPoint2* t0, const FloatPoint2* t1,
                                            const FloatPoint2* t2, const FloatPoint2* t3)
{
    if (!SetPoints(v0, v1, v2, v3))
        return;
    clearShades();
    setPerspectiveCoords(material, t0, t1, t2, t3, v0, v1, v2, v3);
    drawTextured(material, Shading::None, true);
}

void VXRenderInterface::drawPerspectiveFlatTriangle(const VXMaterial* material, GFXVertex* v0,
                                                    GFXVertex* v1, GFXVertex* v2, int32_t intensity,
                                                    const FloatPoint2* t0, const FloatPoint2* t1,
                                                    const FloatPoint2* t2)
{
    if (!SetPoints(v0, v1, v2))
        return;
    setConstShade(intensity);
    // The shade is set before the coordinates are weighted, but the weighting touches only
    // sfaTexCoords.
    setPerspectiveCoords(material, t0, t1, t2, v0, v1, v2);
    drawTextured(material, Shading::Const, true);
}

void VXRenderInterface::drawPerspectiveFlatQuad(const VXMaterial* material, GFXVertex* v0,
                                                GFXVertex* v1, GFXVertex* v2, GFXVertex* v3,
                                                int32_t intensity, const FloatPoint2* t0,
                                                const FloatPoint2* t1, const FloatPoint2* t2,
                                                const FloatPoint2* t3)
{
    if (!SetPoints(v0, v1, v2, v3))
        return;
    setConstShade(intensity);
    setPerspectiveCoords(material, t0, t1, t2, t3, v0, v1, v2, v3);
    drawTextured(material, Shading::Const, true);
}

void VXRenderInterface::drawPerspectiveSmoothTriangle(const VXMaterial* material, GFXVertex* v0,
                                                      GFXVertex* v1, GFXVertex* v2, int32_t i0,
                                                      int32_t i1, int32_t i2, const FloatPoint2* t0,
                                                      const FloatPoint2* t1, const FloatPoint2* t2)
{
    if (!SetPoints(v0, v1, v2))
        return;
    setShades(i0, i1, i2);
    // If the material is transparent and not translucent, this face keeps its per-vertex shades,
    // because only affine faces are forced to the mean.
    setPerspectiveCoords(material, t0, t1, t2, v0, v1, v2);
    drawTextured(material, Shading::Vertex, true);
}

void VXRenderInterface::drawPerspectiveSmoothQuad(const VXMaterial* material, GFXVertex* v0,
                                                  GFXVertex* v1, GFXVertex* v2, GFXVertex* v3,
                                                  int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                                                  const FloatPoint2* t0, const FloatPoint2* t1,
                                                  const FloatPoint2* t2, const FloatPoint2* t3)
{
    if (!SetPoints(v0, v1, v2, v3))
        return;
    setShades(i0, i1, i2, i3);
    // The four-vertex perspective form follows the same rules as the triangle form above.
    setPerspectiveCoords(material, t0, t1, t2, t3, v0, v1, v2, v3);
    drawTextured(material, Shading::Vertex, true);
}
