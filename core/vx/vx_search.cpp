// The search path, the scopes that switch it to a file's folder, and opening named read streams.
#include "vx_search.h"

#include <cstring>
#include <memory>

#include "assertlog.h"
#include "filrstrm.h"
#include "searchpath.h"

namespace
{

char sfaSearchPath[VX_SEARCH_PATH_SIZE] = ".";
VXStreamProvider* sfpStreamProvider = nullptr;

constexpr int VX_FOUND_PATH_SIZE = 256;

} // namespace

void VXSetSearchPath(const char* path)
{
    if (path == nullptr)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "VXSetSearchPath: null Pointer");
        return;
    }
    const std::size_t length = strnlen(path, VX_SEARCH_PATH_SIZE);
    if (length > VX_SEARCH_PATH_MAX)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "VXSetSearchPath: Path too long");
        // Retried: a cut path would name another folder, so keep the one we have.
        if (length >= VX_SEARCH_PATH_SIZE)
            return;
    }
    std::memmove(sfaSearchPath, path, length);
    sfaSearchPath[length] = '\0';
}

const char* VXGetSearchPath()
{
    return sfaSearchPath;
}

int VXSearchFile(const char* name, int bufferLength, char* buffer)
{
    if (buffer == nullptr || bufferLength <= 0)
        return 0;
    const DWORD found = SearchPathA(sfaSearchPath, name, nullptr, static_cast<DWORD>(bufferLength),
                                    buffer, nullptr);
    // A path that does not fit the caller's buffer is as good as none.
    if (found == 0 || found >= static_cast<DWORD>(bufferLength))
    {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<int>(found);
}

VXSearchPathScope::VXSearchPathScope(const char* fileName)
    : fSavedPath{}, fFolder{}, fFileName{}, fSwitched(0)
{
    char drive[_MAX_DRIVE];
    char dir[_MAX_DIR];
    char name[_MAX_FNAME];
    char ext[_MAX_EXT];
    _splitpath(fileName != nullptr ? fileName : "", drive, dir, name, ext);
    _makepath(fFolder, drive, dir, nullptr, nullptr);
    _makepath(fFileName, nullptr, nullptr, name, ext);
    if (fFolder[0] != '\0')
    {
        std::memcpy(fSavedPath, sfaSearchPath, sizeof fSavedPath);
        VXSetSearchPath(fFolder);
        fSwitched = 1;
    }
}

VXSearchPathScope::~VXSearchPathScope()
{
    restore();
}

void VXSearchPathScope::restore()
{
    if (fSwitched == 0)
        return;
    // Copied back as it was: it fitted once, so it needs no second check.
    std::memcpy(sfaSearchPath, fSavedPath, sizeof sfaSearchPath);
    fSwitched = 0;
}

void VXSetStreamProvider(VXStreamProvider* provider)
{
    sfpStreamProvider = provider;
}

VXStreamProvider* VXGetStreamProvider()
{
    return sfpStreamProvider;
}

StreamIO* VXOpenReadStream(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (sfpStreamProvider != nullptr)
        return sfpStreamProvider->open(name) ? sfpStreamProvider : nullptr;
    char path[VX_FOUND_PATH_SIZE];
    if (VXSearchFile(name, VX_FOUND_PATH_SIZE, path) == 0)
        return nullptr;
    auto stream = std::make_unique<FileRStream>();
    if (!stream->open(path) || stream->getStatus() != STREAM_OK)
        return nullptr;
    return stream.release();
}

void VXCloseReadStream(StreamIO* stream)
{
    if (stream == nullptr)
        return;
    stream->close();
    if (stream != sfpStreamProvider)
        delete stream;
}
