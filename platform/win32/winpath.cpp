// Resolution of the system's path names on a case-sensitive file system.
#include "winpath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

namespace
{

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals name ignoring case; "" when there is none.
std::string findIgnoringCase(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string best;
    while (const dirent* entry = readdir(dir))
    {
        if (strcasecmp(entry->d_name, name.c_str()) != 0)
            continue;
        // Byte order among several matches, so the choice does not depend on the folder's order.
        if (best.empty() || std::string(entry->d_name) < best)
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

std::vector<std::string> splitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= path.size())
    {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

std::string resolvePath(const char* path)
{
    if (!path || !*path)
        return {};
    std::string plain(path);
    for (char& c : plain)
    {
        if (c == '\\')
            c = '/';
    }
    if (exists(plain))
        return plain;

    const bool absolute = plain.front() == '/';
    const bool trailingSlash = plain.size() > 1 && plain.back() == '/';
    std::string resolved = absolute ? "/" : "";
    bool matching = true; // once a component is missing, nothing below it can exist
    bool first = true;
    for (const std::string& part : splitComponents(plain))
    {
        const std::string folder = resolved;
        if (!first)
            resolved += '/';
        first = false;
        std::string name = part;
        if (matching && part != "." && part != ".." && !exists(resolved + part))
        {
            std::string found = findIgnoringCase(folder, part);
            if (found.empty())
                matching = false;
            else
                name = found;
        }
        resolved += name;
    }
    if (trailingSlash)
        resolved += '/';
    return resolved;
}
