// The preview canvas: its window class, the fills of untextured materials and the textured quad.
#include "mcanvs.h"

#include "g_bitmap.h"
#include "g_cds.h"
#include "g_pal.h"
#include "m_point.h"
#include "mlstate.h"
#include "p_raster.h"
#include "searchpath.h"
#include "vx_mat.h"
#include "vx_search.h"
#include "vx_txman.h"

#include <cstdio>
#include <cstring>

namespace
{

// Colour of an empty preview, and of an RGB material while no palette is loaded.
constexpr int EMPTY_COLOR = 255;
constexpr UINT CANVAS_CLASS_STYLE = CS_BYTEALIGNCLIENT | CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
constexpr const char* LOAD_FAILURE = "Unable to load Bitmap - ";
constexpr int PATH_BUFFER_SIZE = 1024;

const FloatPoint2 sfaQuadTexCoords[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
GFXVertex sfaQuadVertices[4] = {{0, 0, 0, 0.0f}, {0, 0, 0, 0.0f}, {0, 0, 0, 0.0f}, {0, 0, 0, 0.0f}};

// The palette colour an RGB material fills with: the loaded palette's nearest one.
int rgbFillColor(const VXMaterial& material)
{
    return theEnginePalette ? theEnginePalette->getNearestColor(material.fRGB) : EMPTY_COLOR;
}

// What a texture failure is told once for: the list's folder, the level, the line and the name.
std::string selectionKey(const char* name)
{
    const MaterialListEdit& doc = theMaterialListEdit;
    char where[64];
    std::snprintf(where, sizeof where, "\n%d\n%d\n", doc.getDetailLevel(), doc.getCurrent());
    return doc.getTexturePath() + std::string(where) + name;
}

// The full path of name in the folders of a search list; empty when it is not there.
std::string findInFolders(const char* folders, const char* name)
{
    if (folders == nullptr || folders[0] == '\0')
        return {};
    char found[PATH_BUFFER_SIZE];
    const DWORD length = SearchPathA(folders, name, nullptr, sizeof found, found, nullptr);
    if (length == 0 || length >= sizeof found)
        return {};
    return found;
}

} // namespace

const FloatPoint2* canvasQuadTexCoords()
{
    return sfaQuadTexCoords;
}

const GFXVertex* canvasQuadVertices()
{
    return sfaQuadVertices;
}

// ---- Window and surface ----------------------------------------------------------------------

Canvas::Canvas() = default;

Canvas::~Canvas()
{
    m_pMaterial.reset();
    m_pSurface.reset();
}

BOOL Canvas::create(CWnd* parent, const RECT& rect, UINT id)
{
    const char* className = AfxRegisterWndClass(
        CANVAS_CLASS_STYLE, AfxGetApp() ? AfxGetApp()->LoadStandardCursor(IDC_ARROW) : nullptr);
    if (!Create(className, "Canvas", WS_CHILD | WS_VISIBLE, rect, parent, id))
        return FALSE;
    GFXCDSSurface* surface = nullptr;
    if (!GFXCDSSurface::create(&surface, 1, rect.right - rect.left, rect.bottom - rect.top, m_hWnd))
        return FALSE;
    m_pSurface.reset(surface);
    return TRUE;
}

BOOL Canvas::createOver(CWnd* dialog, int id)
{
    CWnd* placeholder = dialog ? dialog->GetDlgItem(id) : nullptr;
    if (!placeholder)
        return FALSE;
    RECT r;
    placeholder->GetWindowRect(&r);
    dialog->ScreenToClient(&r);
    return create(dialog, r, static_cast<UINT>(id));
}

void Canvas::OnPaint()
{
    RECT pending;
    if (!GetUpdateRect(&pending))
    {
        render();
        return;
    }
    PAINTSTRUCT ps;
    BeginPaint(&ps);
    render();
    EndPaint(&ps);
}

// The canvas has no border: its window's size is its client area's and its surface's.
bool Canvas::windowSize(int* width, int* height) const
{
    RECT r;
    GetWindowRect(&r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return m_pSurface != nullptr;
}

// ---- The document's material -----------------------------------------------------------------

void Canvas::render()
{
    int w = 0;
    int h = 0;
    if (!windowSize(&w, &h))
        return;
    const IntRect fill(0, 0, w - 1, h - 1);
    // While no palette file is loaded the surface keeps its colours.
    m_pSurface->setPalette(theEnginePalette.get());
    m_pSurface->lock();

    MaterialListEdit& doc = theMaterialListEdit;
    const int type = doc.isValid() ? doc.getType() : VX_MAT_NULL;
    switch (type)
    {
    case VX_MAT_PALETTE:
        m_pMaterial.reset(doc.newCurrentMaterial());
        m_pSurface->drawRect2d_f(&fill, m_pMaterial->fPaletteIndex);
        break;
    case VX_MAT_RGB:
        // The material's palette index is not derived from its colour until the engine locks
        // it with a palette; the preview matches the colour itself.
        m_pMaterial.reset(doc.newCurrentMaterial());
        m_pSurface->drawRect2d_f(&fill, rgbFillColor(*m_pMaterial));
        break;
    case VX_MAT_TEXTURE:
        // Otherwise the surface keeps the picture it has.
        if (loadTexture() == 1 && m_pMaterial->getTextureBitmap() != nullptr)
            drawTexturedQuad(*m_pMaterial, w, h);
        break;
    default:
        // Null, and types a damaged file may hold, show as empty.
        m_pSurface->drawRect2d_f(&fill, EMPTY_COLOR);
        break;
    }
    if (type != VX_MAT_TEXTURE)
        m_failedSelection.clear();

    m_pSurface->unlock();
    m_pSurface->update(0);
}

int Canvas::loadTexture()
{
    MaterialListEdit& doc = theMaterialListEdit;
    const char* documentName = doc.getTextureName();
    if (documentName == nullptr || documentName[0] == '\0')
    {
        m_failedSelection.clear();
        return 0;
    }
    m_pMaterial.reset(doc.newCurrentMaterial());
    const char* name = m_pMaterial->fName;
    const std::string selection = selectionKey(name);

    std::unique_ptr<GFXBitmap> bitmap = loadNamedBitmap(name);
    if (bitmap == nullptr)
    {
        reportTextureFailure(selection, (std::string(LOAD_FAILURE) + name).c_str());
        return 0;
    }
    // The texture manager cannot place it; the user hears why instead of a failed lock.
    if (const char* reason = textureTooLargeForPage(*bitmap))
    {
        reportTextureFailure(selection, reason);
        return 0;
    }
    const MapDef* registered = VXTextureManager::registerTexture(name, bitmap.get());
    bitmap.reset();
    // A bitmap the manager refused is not on any page: locking would look for the file again.
    if (registered == nullptr)
        return 0;
    m_pMaterial->lock(nullptr);
    m_failedSelection.clear();
    return 1;
}

// Texture names are file names of the list's own folder: looked up there first, then along the
// shape library's search path, and last in the current folder.
std::unique_ptr<GFXBitmap> Canvas::loadNamedBitmap(const char* name)
{
    std::string path = findInFolders(theMaterialListEdit.getTexturePath(), name);
    if (path.empty())
        path = findInFolders(VXGetSearchPath(), name);
    if (path.empty())
        path = name;
    return GFXBitmap::load(path.c_str(), GFX_BMP_READ_PIXELS);
}

const char* textureTooLargeForPage(const GFXBitmap& bitmap)
{
    if (bitmap.getWidth() > Sheet::kSize || bitmap.getStride() > Sheet::kSize)
        return "Bitmap too wide";
    if (bitmap.getHeight() > Sheet::kSize)
        return "Bitmap too tall";
    return nullptr;
}

void Canvas::reportTextureFailure(const std::string& selection, const char* text)
{
    if (selection == m_failedSelection)
        return;
    // Marked before the box: the box's own loop repaints the canvas, which must not ask again.
    m_failedSelection = selection;
    AfxMessageBox(text, MB_OK);
}

// ---- A texture file --------------------------------------------------------------------------

void Canvas::showTexture(const char* name, const char* path, int lighting, int flags)
{
    int w = 0;
    int h = 0;
    if (name == nullptr || name[0] == '\0' || path == nullptr || !windowSize(&w, &h))
        return;
    VXMaterial material;
    material.fType = VX_MAT_TEXTURE;
    material.fLighting = lighting;
    material.fFlags = flags;
    std::snprintf(material.fName, sizeof material.fName, "%s", name);

    std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::load(path, GFX_BMP_READ_PIXELS);
    if (bitmap == nullptr)
    {
        AfxMessageBox((std::string(LOAD_FAILURE) + path).c_str(), MB_OK);
        return;
    }
    if (const char* reason = textureTooLargeForPage(*bitmap))
    {
        AfxMessageBox(reason, MB_OK);
        return;
    }
    const MapDef* registered = VXTextureManager::registerTexture(material.fName, bitmap.get());
    bitmap.reset();
    if (registered == nullptr)
        return;
    material.lock(nullptr);

    m_pSurface->setPalette(theEnginePalette.get());
    m_pSurface->lock();
    if (material.getTextureBitmap() != nullptr)
        drawTexturedQuad(material, w, h);
    m_pSurface->unlock();
    m_pSurface->update(0);
}

// ---- The textured quad -----------------------------------------------------------------------

// material is a locked Texture material. The quad reaches one pixel past the fill rectangle on
// the right and at the bottom, so that the texture covers every pixel of the window.
void Canvas::drawTexturedQuad(const VXMaterial& material, int width, int height)
{
    sfaQuadVertices[1].x = width;
    sfaQuadVertices[2].set(width, height, 0, 0.0f);
    sfaQuadVertices[3].y = height;

    FloatPoint2 mapped[4];
    FloatPoint2* texCoords[4];
    GFXVertex* vertices[4];
    for (int i = 0; i < 4; ++i)
    {
        material.transformTexture(sfaQuadTexCoords[i], &mapped[i]);
        texCoords[i] = &mapped[i];
        vertices[i] = &sfaQuadVertices[i];
    }
    GFXPoly poly{};
    poly.vertices = vertices;
    poly.texCoords = texCoords;
    poly.shades = nullptr;
    poly.vertexCount = 4;
    poly.flags = 0;
    poly.texture = material.getTextureBitmap();
    poly.hazes = nullptr;
    m_pSurface->drawPolyTexture(&poly);
}
