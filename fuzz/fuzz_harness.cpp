// The shared set-up of the fuzz targets (see fuzz_harness.h).
#include "fuzz_harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace fuzz
{
namespace
{

std::string sfFolder;
std::string sfStartFolder;

// Every input is written, and most are written back, as files: on a disk file system each
// replace costs a truncate and a flush, in memory it costs almost nothing.
std::string scratchRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp)
        return tmp;
    if (access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

// Removes the private folder and what the targets left in it when the run ends.
void removeFolder()
{
    if (sfFolder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(sfFolder, ignored);
}

} // namespace

void startUp()
{
    if (!sfFolder.empty())
        return;
    // The current folder stays as it is: the fuzzer's own relative paths (corpus, artifacts)
    // are read and written there while the targets run.
    char start[4096];
    if (getcwd(start, sizeof start))
        sfStartFolder = start;
    std::string pattern = scratchRoot() + "/quorvel-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        fail("cannot make the private folder");
    sfFolder = pattern;
    std::atexit(removeFolder);
    AssertLog::setFlags(ASSERT_FLAG_NOLOG | ASSERT_FLAG_NOBOX);
    AssertLog::setThrowOnFatal(true);
    if (!std::freopen("/dev/null", "w", stdout))
        fail("cannot silence standard output");
}

std::string fileIn(const char* name)
{
    return sfFolder + "/" + name;
}

// Plain system calls: a stdio or iostream buffer would be allocated, and under the sanitizer
// filled, for every file of every input.
std::string writeInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = fileIn(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot write the input file");
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            fail("cannot write the input file");
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        fail("cannot write the input file");
    return path;
}

std::string readFile(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char block[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, block, sizeof block)) > 0)
        bytes.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

void reportFatal(const AssertException& e, const std::uint8_t* data, std::size_t size)
{
    static std::set<std::pair<std::string, int>> seen;
    if (!seen.insert({e.file, e.line}).second)
        return;
    const char* base = std::strrchr(e.file, '/');
    base = base ? base + 1 : e.file;
    std::fprintf(stderr, "FUZZ FINDING: fatal assertion from file content: %s @ %d: %s\n", e.file,
                 e.line, e.message);
    const std::string keep = sfStartFolder + "/fatal-" + std::to_string(e.line) + "-" + base;
    if (std::FILE* file = std::fopen(keep.c_str(), "wb"))
    {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
        std::fprintf(stderr, "FUZZ FINDING: input kept as %s\n", keep.c_str());
    }
}

std::uint32_t touch(const std::uint8_t* bytes, std::int64_t size)
{
    std::uint32_t sum = 0;
    for (std::int64_t i = 0; i < size; ++i)
        sum = sum * 31 + bytes[i];
    return sum;
}

void fail(const char* what)
{
    std::fprintf(stderr, "FUZZ FAILURE: %s\n", what);
    std::abort();
}

} // namespace fuzz
