// The emulated display: a palette-managed 8-bit screen of 256 system palette entries (20 of
// them static), windows that each own a 32-bit RGB framebuffer, device contexts, DIB sections,
// logical palettes, solid brushes and icons. The calls keep the names and contracts the engine
// and editor code was written against; the gdi* calls are this layer's own, for the framework,
// the hosts and the tests.
//
// Sections: handles and constants; windows and framebuffers; device contexts; objects;
// palettes; drawing; live counts and failure injection.
#pragma once

#include "gditypes.h"

#include <cstdint>

// ---- Handles and constants -------------------------------------------------------------------

// Bitmaps, palettes and brushes are GDI objects, so their handles convert to HGDIOBJ and back
// (a cast) as the callers expect. What each holds is this layer's business.
struct HGDIOBJ__
{
    virtual ~HGDIOBJ__() = default;
};
struct HBITMAP__ : HGDIOBJ__
{
};
struct HPALETTE__ : HGDIOBJ__
{
};
struct HBRUSH__ : HGDIOBJ__
{
};
struct HDC__;
struct HICON__;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HBITMAP = HBITMAP__*;
using HPALETTE = HPALETTE__*;
using HBRUSH = HBRUSH__*;
using HICON = HICON__*;

// Raster operation of BitBlt and StretchDIBits; only a plain copy exists on this display.
constexpr DWORD SRCCOPY = 0x00CC0020;

// Stock objects (GetStockObject).
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int DEFAULT_PALETTE = 15;

// Stretch modes (SetStretchBltMode); every mode stretches by nearest pixel here.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// The display's geometry.
constexpr int GDI_SYSTEM_PALETTE_SIZE = 256;
constexpr int GDI_STATIC_COLORS = 20; // entries 0-9 and 246-255
constexpr int GDI_ICON_SIZE = 32;     // icons are square, this many pixels a side

// ---- Windows and framebuffers ----------------------------------------------------------------

// A window of the emulated display. Its framebuffer holds width x height pixels, row-major,
// top row first, each 0x00RRGGBB (gdiPixel). The dialog framework and the hosts own the
// windows; the struct's members are this layer's business.
struct HWND__;

// A framebuffer pixel from its colour components.
constexpr std::uint32_t gdiPixel(BYTE r, BYTE g, BYTE b)
{
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
}

// A new window with a black framebuffer; null for a negative size or when memory runs out.
[[nodiscard]] HWND gdiCreateWindow(int width, int height);
// Destroys a window; its DCs stay valid handles (release them) but draw nothing any more.
// False for a handle that is not a live window.
bool gdiDestroyWindow(HWND hwnd);
// New size; the part that both sizes share keeps its pixels, new pixels are black.
// False for a bad handle, a negative size or when memory runs out.
[[nodiscard]] bool gdiResizeWindow(HWND hwnd, int width, int height);
bool gdiIsWindow(HWND hwnd);
int gdiWindowWidth(HWND hwnd);  // 0 for a bad handle
int gdiWindowHeight(HWND hwnd); // 0 for a bad handle
// The framebuffer (width x height pixels, no padding); null for a bad or empty window.
std::uint32_t* gdiWindowPixels(HWND hwnd);
// A pixel of the framebuffer; 0 outside it or for a bad handle.
std::uint32_t gdiWindowPixel(HWND hwnd, int x, int y);
// Counts every change drawn into the framebuffer, so a host can tell when to show it again.
unsigned gdiWindowVersion(HWND hwnd);

// ---- Device contexts -------------------------------------------------------------------------

// A DC of the window's client area; a null window gives a DC of the screen, which draws
// nothing but reaches the system palette. Null for a bad window or a failed creation.
HDC GetDC(HWND hwnd);
// Releases a DC from GetDC: 1, or 0 when hdc is not a window DC (of hwnd, when hwnd is given).
int ReleaseDC(HWND hwnd, HDC hdc);
// A memory DC holding the stock 1 x 1 bitmap, the white brush and the default palette; hdc
// may be null. Null when hdc is not a live DC or the creation fails.
HDC CreateCompatibleDC(HDC hdc);
// Deletes a memory DC (its objects are deselected, not deleted); FALSE for any other handle.
BOOL DeleteDC(HDC hdc);
// The window a window DC draws into; null for memory and screen DCs.
HWND WindowFromDC(HDC hdc);

// ---- Objects ---------------------------------------------------------------------------------

// A DIB section: 8 bits per pixel, BI_RGB, top-down (negative height) or bottom-up, with a
// colour table of biClrUsed entries (256 when 0) from bmi (DIB_RGB_COLORS) or from the
// palette selected in hdc (DIB_PAL_COLORS: 16-bit indices). The pixels are zero; *bits gets
// their address. Null (and *bits null) for any other format or a failed creation. The section
// and offset arguments exist for the callers' sake and must be null and 0.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// Sets entries of the colour table of the DIB section selected in hdc: the number set, 0 when
// hdc holds no DIB section.
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors);
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors);

// A solid brush of an RGB colour or a PALETTEINDEX of the palette selected where it is used.
HBRUSH CreateSolidBrush(COLORREF color);
HGDIOBJ GetStockObject(int which);

// Selects a bitmap (memory DCs only; a bitmap lives in one DC at a time) or a brush and
// returns what the DC held before; null on failure. Palettes go through SelectPalette.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// Deletes a bitmap, palette or brush: FALSE for a bad handle or an object still selected in
// a DC; stock objects stay and answer TRUE.
BOOL DeleteObject(HGDIOBJ obj);

// An icon that draws as a framed square of one colour. Icons are counted as objects.
HICON gdiCreateIcon(COLORREF color);
BOOL DestroyIcon(HICON icon);

// ---- Palettes --------------------------------------------------------------------------------

// A logical palette of palNumEntries (1-256) entries; null otherwise or on a failed creation.
HPALETTE CreatePalette(const LOGPALETTE* logPalette);
// Selects a logical palette into a DC (background or foreground) and returns the previous one;
// null for a bad handle.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
// Maps the DC's palette into the system palette: a foreground palette takes the free entries
// 10-245 from the start, a background one only those no palette holds. PC_EXPLICIT names a
// system entry, PC_RESERVED and PC_NOCOLLAPSE always take an entry of their own, other
// entries share an equal colour. Answers how many system entries changed.
UINT RealizePalette(HDC hdc);
// Replaces the PC_RESERVED entries among start to start + count - 1 and changes the system
// entries they were realised into, in place. FALSE for a bad handle.
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// Copies entries of a logical palette: the number copied (with a null destination, the
// palette's entry count), 0 for a bad handle.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// Copies entries of the system palette: the number copied (256 for a null destination), 0 for
// a bad DC.
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries);

// ---- Drawing ---------------------------------------------------------------------------------
// Rectangles exclude their right and bottom edges. Window DCs draw RGB into the framebuffer;
// memory DCs draw into the selected DIB section, each colour taking the nearest entry of its
// colour table (a copy between sections of equal tables keeps the indices).

// Fills a rectangle with a brush: nonzero on success.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Draws a one-pixel frame just inside a rectangle: nonzero on success.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);

// Copies a rectangle from one DC to another (SRCCOPY only): TRUE on success.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);
// Sets the stretch mode and returns the previous one (0 for a bad DC).
int SetStretchBltMode(HDC hdc, int mode);
// Draws rows of a DIB held in memory (1, 4, 8 or 24 bits per pixel, BI_RGB) with its colours
// from bmi (DIB_RGB_COLORS) or from the DC's palette (DIB_PAL_COLORS). The bits hold scan
// lines startScan to startScan + lines - 1; a bottom-up DIB counts scan lines and sourceY from
// its bottom row. Answers the number of scan lines set, 0 on failure.
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* bmi,
                      UINT usage);
// Stretches a rectangle of a whole DIB in memory into a rectangle of the DC, nearest pixel;
// a negative width or height mirrors. sourceY counts from the bottom row of a bottom-up DIB.
// Answers the number of source scan lines, 0 on failure.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* bmi,
                  UINT usage, DWORD rop);

// ---- Live counts and failure injection (tests) -----------------------------------------------

// DCs not yet released or deleted (the screen's included).
int gdiLiveDCCount();
// Bitmaps, palettes, brushes and icons not yet deleted (stock objects excluded).
int gdiLiveObjectCount();

enum class GdiCreation
{
    any,     // whatever is created next
    dc,      // GetDC, CreateCompatibleDC
    bitmap,  // CreateDIBSection
    palette, // CreatePalette
    brush,   // CreateSolidBrush
    icon,    // gdiCreateIcon
};
// Makes the next creation of that kind fail as if the display had run out of resources.
void gdiFailNextCreation(GdiCreation what = GdiCreation::any);
// For tests only: the system palette back to its start (static colours, every free entry black
// and realised by no palette) and the failure switch disarmed, so that the cases of one test
// program meet the same display. Windows, DCs and objects are left as they are.
void gdiResetDisplayState();
