// The runtime's path splitting and joining, and the kernel's search for a file along a list of
// folders. Both '\' and '/' separate folders; names that miss under their exact case are matched
// case-insensitively, folder by folder, as on the case-insensitive file system they came from.
#pragma once

#include "wintypes.h"

// Component limits of the runtime's path calls, terminators included.
constexpr int _MAX_PATH = 260;
constexpr int _MAX_DRIVE = 3;
constexpr int _MAX_DIR = 256;
constexpr int _MAX_FNAME = 256;
constexpr int _MAX_EXT = 256;

// Splits path into drive ("X:"), folder (through the last separator, which it keeps), name, and
// extension (from the last '.' of the last component). Any output may be null; each receives at
// most its limit less one character and is always terminated.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// Joins the parts into path (at least _MAX_PATH bytes): drive letter and ':', the folder with a
// '\' added unless it ends in a separator, the name, and the extension with a '.' added unless it
// starts with one. Null or empty parts are left out; the result is cut at _MAX_PATH - 1 characters.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// Looks for fileName in each folder of path (separated by ';'; null means the current folder),
// or at fileName itself when it begins with a separator. extension is added to a name without
// one. On success writes the full path into buffer and returns its length; *filePart (when given)
// points at its name. A buffer too small is left untouched and the size needed, terminator
// included, is returned. 0 when not found (GetLastError: ERROR_FILE_NOT_FOUND).
DWORD SearchPathA(const char* path, const char* fileName, const char* extension, DWORD bufferLength,
                  char* buffer, char** filePart);
