// File handles over POSIX descriptors.
#include "win32.h"
#include "winpath.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct OpenFile
{
    int fd;
    DWORD access;
    // The file pointer as this layer last moved it, -1 when unknown: asking for the position
    // (as the read stream does before every refill) then needs no system call.
    off_t position;
};

// Handles are keys into this table, never the descriptor itself: a closed handle stays
// invalid even when the system hands out its descriptor again.
std::map<std::uintptr_t, OpenFile>& handleTable()
{
    static std::map<std::uintptr_t, OpenFile> table;
    return table;
}

std::uintptr_t nextHandle = 0x100;

OpenFile* lookup(HANDLE handle)
{
    auto& table = handleTable();
    auto it = table.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table.end())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

HANDLE addHandle(int fd, DWORD access)
{
    nextHandle += 4;
    handleTable()[nextHandle] = OpenFile{fd, access, 0};
    return reinterpret_cast<HANDLE>(nextHandle);
}

bool folderExists(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return true; // the current folder
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void setErrorFromErrno(int error)
{
    SetLastError(win32ErrorFromErrno(error));
}

int openFlags(DWORD access, DWORD disposition, bool* ok)
{
    *ok = true;
    int flags = O_CLOEXEC;
    const bool reading = (access & GENERIC_READ) != 0;
    const bool writing = (access & GENERIC_WRITE) != 0;
    if (reading && writing)
        flags |= O_RDWR;
    else if (writing)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (disposition)
    {
    case CREATE_NEW:
        return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
        return flags | O_CREAT | O_TRUNC;
    case OPEN_EXISTING:
        return flags;
    case OPEN_ALWAYS:
        return flags | O_CREAT;
    case TRUNCATE_EXISTING:
        *ok = writing;
        return flags | O_TRUNC;
    default:
        *ok = false;
        return flags;
    }
}

} // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*shareMode*/,
                   LPSECURITY_ATTRIBUTES /*security*/, DWORD disposition, DWORD attributes,
                   HANDLE /*templateFile*/)
{
    bool valid = false;
    const int flags = openFlags(access, disposition, &valid);
    if (!valid)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = resolvePath(name);
    if (path.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    struct stat before;
    const bool existed = stat(path.c_str(), &before) == 0;
    const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd;
    do
        fd = open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        const int error = errno;
        if (error == ENOENT && !folderExists(path))
            SetLastError(ERROR_PATH_NOT_FOUND);
        else
            setErrorFromErrno(error);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // As on the original, a disposition that may create reports whether the file was there.
    const bool mayCreate = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    SetLastError(mayCreate && existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
    return addHandle(fd, access);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED /*overlapped*/)
{
    if (read)
        *read = 0;
    OpenFile* open = lookup(file);
    if (!open)
        return FALSE;
    if (!(open->access & GENERIC_READ))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (toRead > 0 && !buffer)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD total = 0;
    char* at = static_cast<char*>(buffer);
    while (total < toRead)
    {
        const ssize_t got = ::read(open->fd, at + total, toRead - total);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            setErrorFromErrno(errno);
            open->position = -1;
            if (read)
                *read = total;
            return FALSE;
        }
        if (got == 0)
            break; // end of file
        total += static_cast<DWORD>(got);
    }
    if (open->position >= 0)
        open->position += total;
    if (read)
        *read = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED /*overlapped*/)
{
    if (written)
        *written = 0;
    OpenFile* open = lookup(file);
    if (!open)
        return FALSE;
    if (!(open->access & GENERIC_WRITE))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (toWrite > 0 && !buffer)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD total = 0;
    const char* at = static_cast<const char*>(buffer);
    while (total < toWrite)
    {
        const ssize_t put = ::write(open->fd, at + total, toWrite - total);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            // A write that takes nothing would loop for ever: count it as a full device.
            setErrorFromErrno(put < 0 ? errno : ENOSPC);
            open->position = -1;
            if (written)
                *written = total;
            return FALSE;
        }
        total += static_cast<DWORD>(put);
    }
    if (open->position >= 0)
        open->position += total;
    if (written)
        *written = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method)
{
    OpenFile* open = lookup(file);
    if (!open)
        return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is a signed 32-bit offset.
    std::int64_t offset = distance;
    if (high)
        offset = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*high)) << 32) |
            static_cast<std::uint32_t>(distance));
    off_t at;
    if (method == FILE_CURRENT && offset == 0 && open->position >= 0)
        at = open->position;
    else
    {
        off_t base = 0;
        if (method == FILE_CURRENT)
            base = lseek(open->fd, 0, SEEK_CUR);
        else if (method == FILE_END)
        {
            struct stat st;
            base = fstat(open->fd, &st) == 0 ? st.st_size : -1;
        }
        else if (method != FILE_BEGIN)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        if (base < 0)
        {
            setErrorFromErrno(errno);
            return INVALID_SET_FILE_POINTER;
        }
        if (base + offset < 0)
        {
            SetLastError(ERROR_NEGATIVE_SEEK);
            return INVALID_SET_FILE_POINTER;
        }
        at = lseek(open->fd, static_cast<off_t>(base + offset), SEEK_SET);
        if (at < 0)
        {
            setErrorFromErrno(errno);
            open->position = -1;
            return INVALID_SET_FILE_POINTER;
        }
        open->position = at;
    }
    if (high)
        *high = static_cast<LONG>(static_cast<std::uint64_t>(at) >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(static_cast<std::uint64_t>(at) & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE file, LPDWORD high)
{
    OpenFile* open = lookup(file);
    if (!open)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(open->fd, &st) != 0)
    {
        setErrorFromErrno(errno);
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (high)
        *high = static_cast<DWORD>(size >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL FlushFileBuffers(HANDLE file)
{
    OpenFile* open = lookup(file);
    if (!open)
        return FALSE;
    if (!(open->access & GENERIC_WRITE))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (fsync(open->fd) != 0 && errno != EINVAL && errno != EROFS)
    {
        // EINVAL and EROFS: a device that cannot be synchronised already has the data.
        setErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE object)
{
    OpenFile* open = lookup(object);
    if (!open)
        return FALSE;
    const int fd = open->fd;
    handleTable().erase(reinterpret_cast<std::uintptr_t>(object));
    // The descriptor is released even when close reports an error: never retry it.
    if (close(fd) != 0)
    {
        setErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

int fileDescriptorOf(HANDLE file)
{
    auto& table = handleTable();
    auto it = table.find(reinterpret_cast<std::uintptr_t>(file));
    return it == table.end() ? -1 : it->second.fd;
}
