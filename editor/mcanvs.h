// The editor's preview window: a child window laid over a placeholder control of a dialog and
// backed by an 8-bit surface of the graphics library. It shows the document's selected material
// as a solid fill or as a texture stretched over the whole window, and, for the texture dialog,
// a texture file with attributes that are not stored yet.
#pragma once

#include "framework.h"

#include <memory>
#include <string>

class GFXBitmap;
class GFXCDSSurface;
class VXMaterial;
struct GFXVertex;
struct FloatPoint2;

class Canvas : public CWnd
{
public:
    // No window, no surface, no material copy.
    Canvas();
    // Deletes the material copy (which gives back a texture it holds) and the surface, then
    // the window.
    ~Canvas() override;

    // Creates the visible child window "Canvas" of parent over rect (the parent's client
    // coordinates) with id, and a primary surface of the rectangle's size on it. FALSE when
    // the window or the surface cannot be made.
    [[nodiscard]] BOOL create(CWnd* parent, const RECT& rect, UINT id);
    // Draws the document's selected material and copies it to the window.
    void render();
    // Draws the texture file at path as a Texture material named name with lighting and flags
    // would look, without touching the document; nothing for an empty name.
    void showTexture(const char* name, const char* path, int lighting, int flags);
    // Makes the material copy from the document's selected Texture material and locks it with
    // its texture; 1 when it can be drawn, 0 (the copy unlocked) otherwise.
    int loadTexture();
    void OnPaint() override;

    // Creates the canvas over control id of dialog, with that control's rectangle and id.
    // FALSE when there is no such control or the canvas cannot be made.
    [[nodiscard]] BOOL createOver(CWnd* dialog, int id);

    // The surface the canvas draws on; null before create.
    GFXCDSSurface* getSurface() const { return m_pSurface.get(); }

private:
    void drawTexturedQuad(const VXMaterial& material, int width, int height);
    bool windowSize(int* width, int* height) const;
    // The bitmap named by a texture name, found where the document's files are; null when
    // no file of that name loads.
    static std::unique_ptr<GFXBitmap> loadNamedBitmap(const char* name);
    // Tells the user once per selection why its texture cannot be shown.
    void reportTextureFailure(const std::string& selection, const char* text);

    std::unique_ptr<GFXCDSSurface> m_pSurface;
    // The document's material that the last Palette, RGB or Texture preview drew, held (locked,
    // for a texture) until the next such preview replaces it.
    std::unique_ptr<VXMaterial> m_pMaterial;
    // The selection whose texture failure the user was last told about; empty once a render
    // shows anything else. Repaints of the same selection do not tell again.
    std::string m_failedSelection;
};

// Null when the bitmap fits a texture page, else the texture manager's reason ("Bitmap too
// wide", "Bitmap too tall") for refusing it.
const char* textureTooLargeForPage(const GFXBitmap& bitmap);

// The quad every textured preview draws, shared by all canvases: the four texture coordinates
// (0, 0), (1, 0), (1, 1), (0, 1), and the four vertices, which hold the size of the last quad
// drawn ((0, 0, 0, 0.0) before the first).
const FloatPoint2* canvasQuadTexCoords();
const GFXVertex* canvasQuadVertices();
