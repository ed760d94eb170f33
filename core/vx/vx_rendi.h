// The render interface: the 3D shape library's link to a drawing surface. It binds a surface and
// the material list the shape being drawn indexes, and turns "draw this face with this material"
// into the one static polygon record and a call of the surface's function table. One interface
// at a time is locked; every face is drawn on the locked interface's surface.
#ifndef VX_RENDI_H
#define VX_RENDI_H

#include <cstdint>

#include "m_point.h"
#include "p_raster.h"

class GFXSurface;
class VXMaterial;
class VXMaterialList;

class VXRenderInterface
{
public:
    // Draws on surface (borrowed; its function table installed), with no material list.
    explicit VXRenderInterface(GFXSurface* surface) : fpSurface(surface), fpMaterialList(nullptr) {}

    // ---- Lock state ----
    // Locks the surface too; fatal when this or another interface is already locked.
    void Lock();
    // Unlocks the surface; fatal when this is not the locked interface or a camera is locked.
    void Unlock();
    bool isLocked() const { return sfpLocked == this; }
    // The locked interface; null (after a fatal assertion) when none is locked.
    static VXRenderInterface* GetLocked();

    // ---- Material list ----
    // The installed list; null (after a fatal assertion) when none is.
    VXMaterialList* GetMaterialList() const;
    // Installs list (borrowed) and returns the list installed before.
    VXMaterialList* setMaterialList(VXMaterialList* list);

    // ---- Clipping ----
    // Sets or clears the surface's GFX_SURF_CLIP; returns 1 when it was set before, else 0.
    int setScreenClipping(int on);
    void getClipRect(IntRect* out) const;
    void setClipRect(const IntRect* rect);

    // ---- Colours ----
    // The palette index of the surface's palette nearest to rgb (red in the lowest byte);
    // 0 (after a fatal assertion) when the surface has no palette.
    int getNearestColor(int32_t rgb) const;
    // The material's palette index in shade row (intensity * 32) >> 16 at the palette's haze
    // level; rows and haze levels past the map are held at its nearest row. 0 (after a fatal
    // assertion) without a palette or shade map.
    int getShadeColor(const VXMaterial* material, int32_t intensity) const;

    // ---- Drawing (on the locked interface's surface; the material must be locked) ----
    // Vertices are screen vertices; intensities 16.16 light values 0 to 0xFFFF; texture
    // coordinates (u, v) run 0 to 1 across the material's texture.
    void drawLine(int color, const IntPoint2* from, const IntPoint2* to);

    void drawSolidTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1, GFXVertex* v2);
    void drawSolidQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1, GFXVertex* v2,
                       GFXVertex* v3);
    void drawFlatTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1, GFXVertex* v2,
                          int32_t intensity);
    void drawFlatQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1, GFXVertex* v2,
                      GFXVertex* v3, int32_t intensity);
    void drawSmoothTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1, GFXVertex* v2,
                            int32_t i0, int32_t i1, int32_t i2);
    void drawSmoothQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1, GFXVertex* v2,
                        GFXVertex* v3, int32_t i0, int32_t i1, int32_t i2, int32_t i3);

    // Textured faces take the material's Transparent and Translucent flags. Translucent texels
    // are never shaded and transparent affine texels never Gouraud-shaded (the span code has
    // no such renderers): such faces are drawn unshaded, or with the mean of their intensities
    // as a constant shade.
    void drawTexturedTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                              GFXVertex* v2, const FloatPoint2* t0, const FloatPoint2* t1,
                              const FloatPoint2* t2);
    void drawTexturedQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1, GFXVertex* v2,
                          GFXVertex* v3, const FloatPoint2* t0, const FloatPoint2* t1,
                          const FloatPoint2* t2, const FloatPoint2* t3);
    void drawTexturedFlatTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                  GFXVertex* v2, int32_t intensity, const FloatPoint2* t0,
                                  const FloatPoint2* t1, const FloatPoint2* t2);
    void drawTexturedFlatQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                              GFXVertex* v2, GFXVertex* v3, int32_t intensity,
                              const FloatPoint2* t0, const FloatPoint2* t1, const FloatPoint2* t2,
                              const FloatPoint2* t3);
    void drawTexturedSmoothTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                    GFXVertex* v2, int32_t i0, int32_t i1, int32_t i2,
                                    const FloatPoint2* t0, const FloatPoint2* t1,
                                    const FloatPoint2* t2);
    void drawTexturedSmoothQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                GFXVertex* v2, GFXVertex* v3, int32_t i0, int32_t i1, int32_t i2,
                                int32_t i3, const FloatPoint2* t0, const FloatPoint2* t1,
                                const FloatPoint2* t2, const FloatPoint2* t3);
    void drawPerspectiveTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                 GFXVertex* v2, const FloatPoint2* t0, const FloatPoint2* t1,
                                 const FloatPoint2* t2);
    void drawPerspectiveQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                             GFXVertex* v2, GFXVertex* v3, const FloatPoint2* t0,
                             const FloatPoint2* t1, const FloatPoint2* t2, const FloatPoint2* t3);
    void drawPerspectiveFlatTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                     GFXVertex* v2, int32_t intensity, const FloatPoint2* t0,
                                     const FloatPoint2* t1, const FloatPoint2* t2);
    void drawPerspectiveFlatQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                 GFXVertex* v2, GFXVertex* v3, int32_t intensity,
                                 const FloatPoint2* t0, const FloatPoint2* t1,
                                 const FloatPoint2* t2, const FloatPoint2* t3);
    void drawPerspectiveSmoothTriangle(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                       GFXVertex* v2, int32_t i0, int32_t i1, int32_t i2,
                                       const FloatPoint2* t0, const FloatPoint2* t1,
                                       const FloatPoint2* t2);
    void drawPerspectiveSmoothQuad(const VXMaterial* material, GFXVertex* v0, GFXVertex* v1,
                                   GFXVertex* v2, GFXVertex* v3, int32_t i0, int32_t i1, int32_t i2,
                                   int32_t i3, const FloatPoint2* t0, const FloatPoint2* t1,
                                   const FloatPoint2* t2, const FloatPoint2* t3);

    // ---- Set-up of the static polygon record, in a three- and a four-vertex form ----
    // Stores the vertex pointers and the count; false (after a fatal assertion, nothing
    // stored) when one is null.
    [[nodiscard]] static bool SetPoints(GFXVertex* v0, GFXVertex* v1, GFXVertex* v2);
    [[nodiscard]] static bool SetPoints(GFXVertex* v0, GFXVertex* v1, GFXVertex* v2, GFXVertex* v3);
    // shades: one per vertex, element 0 alone, or none.
    static void setShades(int32_t i0, int32_t i1, int32_t i2);
    static void setShades(int32_t i0, int32_t i1, int32_t i2, int32_t i3);
    static void setConstShade(int32_t intensity);
    static void clearShades();
    // texCoords: each input through the material's texture transform (texels of its page).
    static void setTextureCoords(const VXMaterial* material, const FloatPoint2* t0,
                                 const FloatPoint2* t1, const FloatPoint2* t2);
    static void setTextureCoords(const VXMaterial* material, const FloatPoint2* t0,
                                 const FloatPoint2* t1, const FloatPoint2* t2,
                                 const FloatPoint2* t3);
    static void clearTextureCoords();
    // As setTextureCoords, then coordinate i multiplied by vertex i's w.
    static void setPerspectiveCoords(const VXMaterial* material, const FloatPoint2* t0,
                                     const FloatPoint2* t1, const FloatPoint2* t2,
                                     const GFXVertex* v0, const GFXVertex* v1, const GFXVertex* v2);
    static void setPerspectiveCoords(const VXMaterial* material, const FloatPoint2* t0,
                                     const FloatPoint2* t1, const FloatPoint2* t2,
                                     const FloatPoint2* t3, const GFXVertex* v0,
                                     const GFXVertex* v1, const GFXVertex* v2, const GFXVertex* v3);

    GFXSurface* fpSurface;          // the surface drawn on, borrowed
    VXMaterialList* fpMaterialList; // the installed list, borrowed; none at construction

    // The one program-wide locked interface; set by Lock, cleared by Unlock.
    static VXRenderInterface* sfpLocked;
    // The record of every face drawn: vertices always points at its own four vertex pointers,
    // texCoords and shades at its own arrays or null, hazes is never set, and transLevel
    // becomes 1 at the first Translucent texture and keeps it.
    static GFXPoly sfPoly;

private:
    enum class Shading
    {
        None,   // no shades
        Const,  // shades[0] for the whole face
        Vertex, // one shade per vertex
    };
    static void drawSolid(int color, bool shaded);
    static void drawTextured(const VXMaterial* material, Shading shading, bool perspective);
};

#endif
