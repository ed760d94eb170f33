// Palettes, brushes and device contexts over the display layer.
#include "fwgdi.h"

#include "fwwindow.h"
#include "fwwnd.h"

#include <map>
#include <memory>

namespace
{

// Objects made by FromHandle for handles nobody here owns; freed at the next idle moment.
struct Temporaries
{
    // At most one temporary CDC per handle. Each is owned here until fwReleaseTemporaries.
    std::map<HDC, std::unique_ptr<CDC>> dcs;
    std::map<HPALETTE, std::unique_ptr<CPalette>> palettes;
    // Palettes the program made through CPalette: FromHandle answers with these objects.
    std::map<HGDIOBJ, CPalette*> owned;
};

// Built on its first call. Function-local statics are destroyed in reverse order of construction,
// so building it early lets it outlive static palettes that still unregister in their destructors.
Temporaries& temporaries()
{
    static Temporaries t;
    return t;
}

} // namespace

// ---- GDI objects -----------------------------------------------------------------------------

CGdiObject::CGdiObject()
{
    fwPrepareStatics();
}

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Only an entry pointing at this object is removed, so another object's registration of the
    // same handle stays.
    if (auto it = temporaries().owned.find(m_hObject);
        it != temporaries().owned.end() && it->second == this)
        temporaries().owned.erase(it);
    // The handle is cleared even when the display refuses, so it is never deleted twice.
    const BOOL done = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return done;
}

BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    // An attached handle is not entered in owned, so FromHandle answers a temporary view for it.
    if (m_hObject || !handle)
        return FALSE;
    m_hObject = handle;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = m_hObject;
    // Unregistering means FromHandle stops answering with this object. The caller now owns the
    // returned handle.
    if (auto it = temporaries().owned.find(handle);
        it != temporaries().owned.end() && it->second == this)
        temporaries().owned.erase(it);
    m_hObject = nullptr;
    return handle;
}

BOOL CPalette::CreatePalette(const LOGPALETTE* logPalette)
{
    if (m_hObject)
        return FALSE;
    m_hObject = ::CreatePalette(logPalette);
    // Registration makes FromHandle and SelectPalette hand back this very object for the handle.
    if (m_hObject)
        temporaries().owned[m_hObject] = this;
    return m_hObject != nullptr;
}

UINT CPalette::GetEntryCount() const
{
    // With a null buffer the call answers the palette's entry count. Without a handle the count is
    // 0.
    return m_hObject ? GetPaletteEntries(static_cast<HPALETTE>(m_hObject), 0, 0, nullptr) : 0;
}

CPalette* CPalette::FromHandle(HPALETTE palette)
{
    if (!palette)
        return nullptr;
    if (auto it = temporaries().owned.find(static_cast<HGDIOBJ>(palette));
        it != temporaries().owned.end())
        return it->second;
    // operator[] inserts an empty slot on first sight. Later calls with the same handle reuse the
    // same view.
    auto& slot = temporaries().palettes[palette];
    if (!slot)
    {
        slot = std::make_unique<CPalette>();
        slot->m_hObject = palette;
    }
    return slot.get();
}

CBrush::CBrush(COLORREF color)
{
    // On failure m_hObject stays null, leaving an empty brush.
    m_hObject = ::CreateSolidBrush(color);
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    if (m_hObject)
        return FALSE;
    m_hObject = ::CreateSolidBrush(color);
    return m_hObject != nullptr;
}

// ---- Device contexts -------------------------------------------------------------------------

CDC::~CDC()
{
    // A temporary wraps another's DC, so it is never deleted here.
    if (!m_temporary)
        DeleteDC();
}

CDC* CDC::FromHandle(HDC hdc)
{
    if (!hdc)
        return nullptr;
    auto& slot = temporaries().dcs[hdc];
    if (!slot)
    {
        slot = std::make_unique<CDC>();
        slot->m_hDC = hdc;
        slot->m_temporary = true;
    }
    return slot.get();
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    if (m_hDC)
        return FALSE;
    // A null dc passes a null DC, which asks for a DC compatible with the screen.
    m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    return m_hDC != nullptr;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    const BOOL done = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    return done;
}

BOOL CDC::Attach(HDC hdc)
{
    if (m_hDC || !hdc)
        return FALSE;
    m_hDC = hdc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC hdc = m_hDC;
    m_hDC = nullptr;
    return hdc;
}

CWnd* CDC::GetWindow() const
{
    return CWnd::FromHandle(WindowFromDC(m_hDC));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground)
{
    if (!palette || !palette->m_hObject)
        return nullptr;
    // The previous palette comes back through FromHandle: the program's own CPalette if it made
    // it, else a temporary view. A null previous palette gives null.
    return CPalette::FromHandle(
        ::SelectPalette(m_hDC, static_cast<HPALETTE>(palette->m_hObject), forceBackground));
}

UINT CDC::RealizePalette()
{
    return ::RealizePalette(m_hDC);
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (!brush)
        return nullptr;
    ::SelectObject(m_hDC, brush->m_hObject);
    // The previous brush is a stock or foreign object: the caller only puts it back.
    return nullptr;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    // A null brush draws nothing.
    if (brush)
        ::FillRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush)
{
    if (brush)
        ::FrameRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    return ::DrawIcon(m_hDC, x, y, icon);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                 DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, sourceX, sourceY,
                    rop);
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window)
{
    // BeginPaint fills m_ps, and its DC is valid only until the destructor's EndPaint. The window
    // must not be null.
    window->BeginPaint(&m_ps);
    m_hDC = m_ps.hdc;
}

CPaintDC::~CPaintDC()
{
    m_window->EndPaint(&m_ps);
    m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* window) : m_hwnd(window ? window->m_hWnd : nullptr)
{
    FwWindow* w = fwRecord(m_hwnd);
    // A CS_OWNDC window's own DC is used directly. Other windows get one from GetDC. Without a
    // record the DC is null.
    m_hDC = w ? (w->ownDC ? w->ownDC : ::GetDC(w->hwnd)) : nullptr;
}

CClientDC::~CClientDC()
{
    FwWindow* w = fwRecord(m_hwnd);
    // The record is looked up again, and a DC is released unless it is the window's own DC, which
    // stays with the window.
    if (m_hDC && !(w && m_hDC == w->ownDC))
        ::ReleaseDC(nullptr, m_hDC);
    m_hDC = nullptr;
}

void fwReleaseTemporaries()
{
    // Destroying these CDC objects deletes no DC, because each has m_temporary set.
    temporaries().dcs.clear();
    // The palettes belong to others: only the views go.
    for (auto& [handle, view] : temporaries().palettes)
        view->Detach();
    temporaries().palettes.clear();
}

void fwPrepareTemporaries()
{
    // Forces the table to be constructed now; see temporaries() for why the order matters.
    temporaries();
}
