// Device-independent bitmaps (DIBs) held in movable global memory blocks: a bitmap header,
// its colour table and the pixel bits, laid out as a BMP file is behind its 14-byte file
// header. A header whose first int32 is 40 is a BITMAPINFOHEADER; any other is taken for the
// older BITMAPCOREHEADER. These routines measure, paint, copy and make palettes of such
// blocks; every one of them reads only inside the block.
#pragma once

#include "fwgdi.h"
#include "gdi.h"
#include "win32.h"

#include <cstdint>

// Measurements of a locked DIB: the pointer GlobalLock gave for its block. Any other pointer,
// or a block too small for the header, answers 0 (null for dibFindBits).
int dibWidth(const void* dib);
int dibHeight(const void* dib);
// biClrUsed when a 40-byte header sets it (at most 256), else 2, 16 or 256 for 1, 4 or 8 bits
// per pixel and 0 for any other depth.
int dibNumColors(const void* dib);
// Bytes of the colour table: 4 per colour behind a 40-byte header, 3 behind a core header.
int dibPaletteSize(const void* dib);
// The pixel bits, behind the header and the colour table; null when they lie past the block.
std::uint8_t* dibFindBits(void* dib);

// Draws the source rectangle of the DIB into the destination rectangle of dc, colour i
// through index i of the palette selected in dc; stretched when the two sizes differ. Answers
// the display call's result: 0 when nothing could be drawn (no block, a block too small for
// its pixels, rectangles outside 32 bits). The palette argument is not used.
int dibPaint(HDC dc, const RECT* dst, HGLOBAL dib, const RECT* src, CPalette* palette);
// dibPaint of the whole DIB; answers 1.
int dibPaintWhole(HDC dc, const RECT* dst, HGLOBAL dib, CPalette* palette);
// Makes palette a logical palette of the DIB's colour table: its CreatePalette result, or 0
// when there is no block, no colour table or no memory.
int dibCreatePalette(HGLOBAL dib, CPalette* palette);
// A new movable block of the same size and contents; null for no block or no memory.
HGLOBAL dibCopyHandle(HGLOBAL block);
