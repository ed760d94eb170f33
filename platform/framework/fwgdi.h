// The framework's graphics objects over platform/gdi: palettes and brushes (CGdiObject owns
// its handle and deletes it), and device contexts: CDC over any DC, CPaintDC for a paint
// handler (BeginPaint to EndPaint), CClientDC for the client area outside painting.
#pragma once

#include "fwdefs.h"

class CWnd;

class CGdiObject
{
public:
    // A static object of the program (a palette kept until exit) must not outlive the
    // display: the constructor makes the display first.
    CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    // Deletes the object unless it is only a temporary view of another's handle.
    virtual ~CGdiObject();

    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Deletes the handle now; FALSE when there is none or the display refuses.
    BOOL DeleteObject();
    // Takes a handle (this object deletes it from now on); FALSE when it already holds one.
    BOOL Attach(HGDIOBJ handle);
    HGDIOBJ Detach();
};

class CPalette : public CGdiObject
{
public:
    // Creates the logical palette; FALSE when the display refuses it or one exists already.
    [[nodiscard]] BOOL CreatePalette(const LOGPALETTE* logPalette);
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
    UINT GetEntryCount() const;
    // The CPalette that created the handle, else a temporary object (valid until the next
    // idle moment); null for a null handle.
    static CPalette* FromHandle(HPALETTE palette);
};

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    // A solid brush of an RGB colour or a PALETTEINDEX (empty when the display refuses).
    explicit CBrush(COLORREF color);
    [[nodiscard]] BOOL CreateSolidBrush(COLORREF color);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CDC
{
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // A temporary object for a DC the caller does not own (valid until the next idle moment).
    static CDC* FromHandle(HDC hdc);

    // A memory DC compatible with dc (null: the screen); FALSE on failure.
    [[nodiscard]] BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    BOOL Attach(HDC hdc);
    HDC Detach();

    // The window this DC draws into; null for memory DCs.
    CWnd* GetWindow() const;

    // Selects a palette (null: fails) and returns the previous one as a temporary object;
    // null on failure.
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    UINT RealizePalette();
    CBrush* SelectObject(CBrush* brush);

    void FillRect(LPCRECT rect, CBrush* brush);
    void FrameRect(LPCRECT rect, CBrush* brush);
    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                DWORD rop);

private:
    bool m_temporary = false;
    friend void fwReleaseTemporaries();
};

// Paints between BeginPaint and EndPaint of a window (constructor and destructor).
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

private:
    CWnd* m_window;
};

// A DC of a window's client area, released by the destructor.
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;

private:
    HWND m_hwnd;
};

// Frees the temporary objects that FromHandle made (the framework's idle step).
void fwReleaseTemporaries();
// Makes the table of temporary objects (see fwPrepareStatics).
void fwPrepareTemporaries();
