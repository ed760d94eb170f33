// DIB blocks (see dibapi.h) read from and written to BMP files, and the message boxes that
// tell the user a bitmap file could not be found or read.
//
// The files are kernel file handles, read and written from where their file pointer stands.
#pragma once

#include "win32.h"

// Writes a DIB with a 40-byte header as a BMP file: the 14-byte file header, then the block's
// header, colour table and pixels. The pixels' size is computed for an uncompressed DIB and
// written back into the block's biSizeImage; a run-length encoded one keeps its own. False
// for no block, another header, a block too small for what it describes, or a failed write.
[[nodiscard]] bool dibSaveFile(HGLOBAL dib, HANDLE file);
// Reads a BMP file into a new movable block holding everything behind the file header. Null
// when the file does not begin with "BM", is cut short, or memory runs out.
[[nodiscard]] HGLOBAL dibReadFile(HANDLE file);

// Task-modal boxes owned by owner: "Unable to load Bitmap - <name>" (File Not Found, warning
// icon) and "Don't recognize format of <name>" (Error Loading File, error icon).
void showBitmapNotFound(HWND owner, const char* fileName);
void showFormatNotRecognized(HWND owner, const char* fileName);
