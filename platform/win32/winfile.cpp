// File handles over POSIX descriptors.
#include "win32.h"
#include "winpath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{

// Small reads are served from a buffer of the handle's own, filled by one system read: the
// read stream refills its window 2048 bytes at a time, and a system call per refill costs more
// than the copy. The bytes are served only while a read lease, taken before the fill, stands
// unbroken (see takeLease): then no other handle can have opened the file for writing or cut
// it. A size or timestamp would not do: a writer through a shared mapping changes neither at
// once. Without a lease the handle reads as it is asked.
constexpr std::size_t READ_AHEAD_SIZE = 64 * 1024;
struct ReadAhead
{
    bool allowed = false;          // see readAheadAllowed
    std::unique_ptr<char[]> bytes; // READ_AHEAD_SIZE bytes once allocated
    off_t start = 0;               // file offset of bytes[0]
    off_t length = 0;              // valid bytes; 0 while nothing is buffered
    // A read lease held on the descriptor since before the fill, and the count of its breaks
    // then: while no break came, no other handle can have opened the file for writing.
    bool leased = false;
    std::uint32_t leaseBreaks = 0;
    // After the kernel refused a lease, none is asked for before this time (ns of the coarse
    // real-time clock): a refusal costs two system calls.
    std::int64_t leaseRetryAt = 0;
};

struct OpenFile
{
    int fd;
    DWORD access;
    // The file pointer as the caller sees it, -1 when unknown: asking for the position (as
    // the read stream does before every refill) then needs no system call. While read-ahead
    // bytes are buffered the descriptor's own offset is readAhead.start + readAhead.length.
    off_t position;
    ReadAhead readAhead;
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

HANDLE addHandle(int fd, DWORD access, bool readAhead)
{
    nextHandle += 4;
    OpenFile& open = handleTable()[nextHandle];
    open = OpenFile{fd, access, 0, {}};
    open.readAhead.allowed = readAhead;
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

// Read-ahead is kept for regular files on local file systems: a network file system may be
// changed where this machine's leases do not reach.
bool readAheadAllowed(int fd, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return false;
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type))
    {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x01021994: // tmpfs
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0xF2F52010: // f2fs
    case 0x794C7630: // overlay
        return true;
    default:
        return false;
    }
}

// Read leases: the kernel signals the holder before it lets any other open for writing or any
// truncation proceed, so a leased read-ahead needs no stat per read to know the file unchanged.
// The signal handler counts a break per descriptor and gives the lease up at once, so the
// other opener is not kept waiting.
constexpr int LEASE_SLOTS = 4096;
constexpr std::int64_t LEASE_RETRY_NS = 1'000'000'000;
std::atomic<std::uint32_t> leaseBreakCount[LEASE_SLOTS];

void onLeaseBreak(int, siginfo_t* info, void*)
{
    const int saved = errno;
    const int fd = info->si_fd;
    if (fd >= 0 && fd < LEASE_SLOTS)
        leaseBreakCount[fd].fetch_add(1);
    fcntl(fd, F_SETLEASE, F_UNLCK);
    errno = saved;
}

// Installs the break handler once, unless the program handles SIGIO itself.
bool leaseHandlerReady()
{
    static const bool ready = []
    {
        struct sigaction old;
        if (sigaction(SIGIO, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
            old.sa_handler != SIG_DFL)
            return false;
        struct sigaction action = {};
        action.sa_sigaction = onLeaseBreak;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGIO, &action, nullptr) == 0;
    }();
    return ready;
}

// True while the read lease taken before the fill stands unbroken.
bool leaseStands(const OpenFile& open)
{
    const ReadAhead& ahead = open.readAhead;
    return ahead.leased && leaseBreakCount[open.fd].load() == ahead.leaseBreaks;
}

// Takes a read lease for the coming fill when the handle can hold one: read-only, and no
// other descriptor has the file open for writing (the kernel refuses the lease then).
void takeLease(OpenFile& open)
{
    ReadAhead& ahead = open.readAhead;
    if (leaseStands(open))
        return;
    ahead.leased = false;
    if (open.fd >= LEASE_SLOTS || (open.access & GENERIC_WRITE) || !leaseHandlerReady())
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now); // no system call
    const std::int64_t at = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    if (at < ahead.leaseRetryAt)
        return;
    const std::uint32_t breaks = leaseBreakCount[open.fd].load();
    if (fcntl(open.fd, F_SETSIG, SIGIO) != 0 || fcntl(open.fd, F_SETLEASE, F_RDLCK) != 0)
    {
        ahead.leaseRetryAt = at + LEASE_RETRY_NS;
        return;
    }
    ahead.leased = true;
    ahead.leaseBreaks = breaks;
}

// Gives up the buffered bytes and moves the descriptor back to the caller's position.
bool dropReadAhead(OpenFile& open)
{
    ReadAhead& ahead = open.readAhead;
    if (ahead.length == 0)
        return true;
    const off_t descriptorAt = ahead.start + ahead.length;
    ahead.length = 0;
    if (descriptorAt == open.position)
        return true;
    if (lseek(open.fd, open.position, SEEK_SET) < 0)
    {
        setErrorFromErrno(errno);
        open.position = -1;
        return false;
    }
    return true;
}

// Moves up to `wanted` buffered bytes from the caller's position to `out`; returns how many.
DWORD takeReadAhead(OpenFile& open, char* out, DWORD wanted)
{
    ReadAhead& ahead = open.readAhead;
    const off_t offset = open.position - ahead.start;
    const auto available = static_cast<std::uint64_t>(ahead.length - offset);
    const DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(available, wanted));
    std::memcpy(out, ahead.bytes.get() + offset, n);
    open.position += n;
    if (open.position == ahead.start + ahead.length)
        ahead.length = 0; // all taken: the descriptor stands at the caller's position again
    return n;
}

// Reads from the descriptor until `wanted` bytes, the end of the file or a failure; returns
// the count, with *error set to the errno of a failure (0 when none).
DWORD readFully(int fd, char* out, std::size_t wanted, int* error)
{
    *error = 0;
    std::size_t total = 0;
    while (total < wanted)
    {
        const ssize_t got = ::read(fd, out + total, wanted - total);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            *error = errno;
            break;
        }
        if (got == 0)
            break; // end of file
        total += static_cast<std::size_t>(got);
    }
    return static_cast<DWORD>(total);
}

// Fills the read-ahead at the caller's position under the lease taken just before and serves
// `wanted` bytes of it; the rest is kept while the lease stands.
BOOL readThroughReadAhead(OpenFile& open, char* out, DWORD wanted, DWORD* total)
{
    ReadAhead& ahead = open.readAhead;
    int error = 0;
    const DWORD got = readFully(open.fd, ahead.bytes.get(), READ_AHEAD_SIZE, &error);
    ahead.start = open.position;
    ahead.length = got;
    const bool unchanged = error == 0 && leaseStands(open);
    const DWORD served = takeReadAhead(open, out, wanted);
    *total += served;
    if (served == wanted)
        error = 0; // the failure lies beyond the bytes the caller asked for
    if (!unchanged && !dropReadAhead(open))
        return FALSE;
    if (error != 0)
    {
        setErrorFromErrno(error);
        open.position = -1;
        return FALSE;
    }
    return TRUE;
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
    return addHandle(fd, access, (access & GENERIC_READ) && readAheadAllowed(fd, st));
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
    ReadAhead& ahead = open->readAhead;
    if (ahead.length > 0 && toRead > 0)
    {
        if (leaseStands(*open))
            total = takeReadAhead(*open, at, toRead);
        else if (!dropReadAhead(*open))
            return FALSE;
    }
    if (total == toRead)
    {
        if (read)
            *read = total;
        return TRUE;
    }
    const DWORD rest = toRead - total;
    if (rest < READ_AHEAD_SIZE && ahead.allowed && open->position >= 0)
    {
        // Only a file that no other handle holds open for writing (a lease) is read ahead.
        takeLease(*open);
        if (!ahead.bytes && ahead.leased)
            ahead.bytes.reset(new (std::nothrow) char[READ_AHEAD_SIZE]);
        if (ahead.bytes && ahead.leased)
        {
            const BOOL ok = readThroughReadAhead(*open, at + total, rest, &total);
            if (read)
                *read = total;
            return ok;
        }
    }
    int error = 0;
    const DWORD direct = readFully(open->fd, at + total, rest, &error);
    total += direct;
    if (read)
        *read = total;
    if (error != 0)
    {
        setErrorFromErrno(error);
        open->position = -1;
        return FALSE;
    }
    if (open->position >= 0)
        open->position += direct;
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
    // The write lands at the caller's position, and read-ahead bytes would miss it.
    if (!dropReadAhead(*open))
        return FALSE;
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
            base = open->position >= 0 ? open->position : lseek(open->fd, 0, SEEK_CUR);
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
        at = static_cast<off_t>(base + offset);
        ReadAhead& ahead = open->readAhead;
        if (ahead.length > 0 && ahead.start <= at && at < ahead.start + ahead.length)
            open->position = at; // inside the read-ahead: the descriptor stays behind it
        else
        {
            const off_t moved = lseek(open->fd, at, SEEK_SET);
            if (moved < 0)
            {
                const int error = errno;
                // A failed lseek moves nothing: the descriptor goes back to the caller's
                // position, which stays as it was.
                (void)dropReadAhead(*open);
                setErrorFromErrno(error);
                return INVALID_SET_FILE_POINTER;
            }
            ahead.length = 0;
            open->position = moved;
            at = moved;
        }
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

std::int64_t readAheadOf(HANDLE file)
{
    auto& table = handleTable();
    auto it = table.find(reinterpret_cast<std::uintptr_t>(file));
    if (it == table.end())
        return -1;
    const OpenFile& open = it->second;
    const ReadAhead& ahead = open.readAhead;
    return ahead.length == 0 ? 0 : ahead.start + ahead.length - open.position;
}
