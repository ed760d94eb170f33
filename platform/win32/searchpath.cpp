// Path splitting and joining, and the search for a file along a folder list, on POSIX.
#include "searchpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32.h"
#include "winpath.h"

namespace
{

// Both separators count, so Windows-style and POSIX paths split alike.
bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Copies at most limit - 1 characters of [from, to) into out (when given) and terminates it.
void copyPart(char* out, int limit, const char* from, const char* to)
{
    // A null output is skipped, so callers ask for only the parts they need. limit - 1 leaves room
    // for the terminator: 10 characters into a drive part of _MAX_DRIVE 3 keep 2.
    if (out == nullptr)
        return;
    std::size_t length = static_cast<std::size_t>(to - from);
    if (length > static_cast<std::size_t>(limit - 1))
        length = static_cast<std::size_t>(limit - 1);
    std::memcpy(out, from, length);
    out[length] = '\0';
}

// Appends text to path while it stays below _MAX_PATH characters with its terminator.
void appendBounded(std::string& path, const char* text, std::size_t length)
{
    // Every append goes through here, so path never passes _MAX_PATH - 1 and room never wraps. At
    // 255 characters, a 10-character text adds 4.
    const std::size_t room = static_cast<std::size_t>(_MAX_PATH - 1) - path.size();
    path.append(text, length < room ? length : room);
}

bool hasExtension(const std::string& name)
{
    // Scans back from the end: a '.' met before any separator lies in the last component.
    // "dir.v/name" has no extension, "name.txt" has one.
    for (std::size_t i = name.size(); i-- > 0;)
    {
        if (isSeparator(name[i]))
            return false;
        if (name[i] == '.')
            return true;
    }
    return false;
}

// The absolute form of a path of this machine, with "." and ".." folded away.
std::string fullPath(const std::string& path)
{
    std::string absolute = path;
    // A relative path is put under the current folder; when getcwd fails (a folder longer than
    // 4096 bytes, say), the result is "".
    if (absolute.empty() || absolute[0] != '/')
    {
        std::vector<char> cwd(4096);
        if (getcwd(cwd.data(), cwd.size()) == nullptr)
            return std::string();
        absolute = std::string(cwd.data()) + "/" + absolute;
    }
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (begin <= absolute.size())
    {
        std::size_t end = absolute.find('/', begin);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string part = absolute.substr(begin, end - begin);
        // ".." drops the previous component and is ignored at the root; "." and empty parts (from
        // "//" or a trailing '/') vanish. From /home, "a/./b/../c" becomes "/home/a/c", and "/.."
        // becomes "/".
        if (part == "..")
        {
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
        {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? std::string("/") : result;
}

// The machine path of an existing file (not a folder) that name denotes, or "".
std::string findFile(const std::string& name)
{
    const std::string resolved = resolvePath(name.c_str());
    struct stat info;
    // A name that resolvePath gives no path for, that stat cannot see, or that is a folder counts
    // as not found.
    if (resolved.empty() || stat(resolved.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::string();
    return fullPath(resolved);
}

std::string searchFolders(const char* path, const std::string& name)
{
    // SearchPathA rejects an empty fileName, so name[0] exists. A name starting with a separator
    // is tried only as itself.
    if (isSeparator(name[0]))
        return findFile(name);
    // Each ';'-separated folder is tried in order and the first hit wins; empty entries are
    // skipped. "lib;;data/" with "x.ini" tries "lib/x.ini", then "data/x.ini".
    const std::string folders = path != nullptr ? path : ".";
    std::size_t begin = 0;
    while (begin <= folders.size())
    {
        std::size_t end = folders.find(';', begin);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(begin, end - begin);
        if (!folder.empty())
        {
            const std::string candidate =
                isSeparator(folder.back()) ? folder + name : folder + "/" + name;
            const std::string found = findFile(candidate);
            if (!found.empty())
                return found;
        }
        begin = end + 1;
    }
    return std::string();
}

} // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    if (path == nullptr)
        path = "";
    const char* end = path + std::strlen(path);
    const char* rest = path;
    // Any first character other than a separator, followed by ':', is taken as a drive: "C:foo"
    // gives drive "C:" and rest "foo".
    if (path[0] != '\0' && !isSeparator(path[0]) && path[1] == ':')
        rest = path + 2;
    copyPart(drive, _MAX_DRIVE, path, rest);

    // With no separator after the drive, nameStart stays at rest and dir is "".
    const char* nameStart = rest;
    for (const char* p = rest; p < end; ++p)
    {
        if (isSeparator(*p))
            nameStart = p + 1;
    }
    copyPart(dir, _MAX_DIR, rest, nameStart);

    // The extension starts at the last '.' of the name part, dot included; without one, ext is "".
    // "C:\dir\a.b.txt" gives "C:", "\dir\", "a.b" and ".txt".
    const char* dot = end;
    for (const char* p = end; p > nameStart;)
    {
        if (*--p == '.')
        {
            dot = p;
            break;
        }
    }
    copyPart(fname, _MAX_FNAME, nameStart, dot);
    copyPart(ext, _MAX_EXT, dot, end);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext)
{
    if (path == nullptr)
        return;
    std::string joined;
    if (drive != nullptr && drive[0] != '\0')
    {
        // Only the first character of drive is used, so "C" and "C:" both give "C:".
        const char letter[2] = {drive[0], ':'};
        appendBounded(joined, letter, 2);
    }
    if (dir != nullptr && dir[0] != '\0')
    {
        const std::size_t length = std::strlen(dir);
        appendBounded(joined, dir, length);
        if (!isSeparator(dir[length - 1]))
            appendBounded(joined, "\\", 1);
    }
    if (fname != nullptr)
        appendBounded(joined, fname, std::strlen(fname));
    if (ext != nullptr && ext[0] != '\0')
    {
        if (ext[0] != '.')
            appendBounded(joined, ".", 1);
        appendBounded(joined, ext, std::strlen(ext));
    }
    // Copies the terminator too: at most _MAX_PATH bytes, since appendBounded keeps joined below
    // that.
    std::memcpy(path, joined.c_str(), joined.size() + 1);
}

DWORD SearchPathA(const char* path, const char* fileName, const char* extension, DWORD bufferLength,
                  char* buffer, char** filePart)
{
    if (fileName == nullptr || fileName[0] == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = fileName;
    // The extension is added only when the last component has no '.': "readme" with ".txt" is
    // searched as "readme.txt", while "a.cfg" is searched as it is.
    if (extension != nullptr && !hasExtension(name))
        name += extension;
    const std::string found = searchFolders(path, name);
    if (found.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const DWORD length = static_cast<DWORD>(found.size());
    // With no buffer or one too small, the needed size is returned, the buffer is untouched, and
    // no last error is set. For "/home/a/x.ini" (13 characters), bufferLength 13 returns 14;
    // bufferLength 14 copies it and returns 13.
    if (buffer == nullptr || length + 1 > bufferLength)
        return length + 1;
    std::memcpy(buffer, found.c_str(), found.size() + 1);
    if (filePart != nullptr)
        *filePart = buffer + found.rfind('/') + 1;
    return length;
}
