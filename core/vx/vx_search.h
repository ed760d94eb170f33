// The 3D shape library's file search path and the opening of its data files. The library never
// opens a data file by its own path: names are looked up along the search path, and loaders of
// files that name other files switch the path to their own file's folder while they read.
// A stream provider, when set, takes over the opening of all such files.
#pragma once

#include "streamio.h"

constexpr int VX_SEARCH_PATH_SIZE = 260; // bytes, terminator included
constexpr int VX_SEARCH_PATH_MAX = 258;  // longest path accepted without an assertion

// Replaces the search path: one folder, or several separated by ';'. "." at start.
// Null is the fatal "VXSetSearchPath: null Pointer"; more than 258 characters the fatal
// "VXSetSearchPath: Path too long" (a path that does not fit the buffer is then not taken).
void VXSetSearchPath(const char* path);
// The search path buffer.
const char* VXGetSearchPath();
// Writes the full path of name, found along the search path, into buffer and returns its length;
// 0 when it is not found or does not fit bufferLength (buffer then holds "").
[[nodiscard]] int VXSearchFile(const char* name, int bufferLength, char* buffer);

// Puts a file's folder in place of the search path while a loader reads the file, so the files
// it names are looked up there; a name without a folder leaves the path as it is.
class VXSearchPathScope
{
public:
    explicit VXSearchPathScope(const char* fileName);
    // Restores the path unless restore already did.
    ~VXSearchPathScope();
    VXSearchPathScope(const VXSearchPathScope&) = delete;
    VXSearchPathScope& operator=(const VXSearchPathScope&) = delete;

    // Puts the saved path back if this scope switched it; later calls do nothing.
    void restore();
    // The name and extension of the file, without its folder.
    const char* fileName() const { return fFileName; }

private:
    char fSavedPath[VX_SEARCH_PATH_SIZE];
    char fFolder[VX_SEARCH_PATH_SIZE]; // drive and folder, with the trailing separator
    char fFileName[514];
    int fSwitched;
};

// A stream that can open a named file on itself; set as provider it replaces the search path.
class VXStreamProvider : public StreamIO
{
public:
    // Opens the named file on this stream; true on success.
    [[nodiscard]] virtual bool open(const char* name) = 0;
};

// The provider is borrowed; null (the start value) goes back to the search path.
void VXSetStreamProvider(VXStreamProvider* provider);
VXStreamProvider* VXGetStreamProvider();

// A stream at the start of the named file, or null when it is not found or cannot be opened.
// Give it back with VXCloseReadStream.
[[nodiscard]] StreamIO* VXOpenReadStream(const char* name);
// Closes a stream from VXOpenReadStream and deletes it unless it is the provider.
void VXCloseReadStream(StreamIO* stream);
