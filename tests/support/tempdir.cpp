// Test fixture: a temporary working folder.
#include "tempdir.h"

#include "assertlog.h"
#include "bytebuilder.h"
#include "winpath.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

TempDir::TempDir(Enter enter, AssertLogHere log)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvel-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    fPath = pattern;
    if (enter == Enter::Yes)
    {
        fPrevious = std::filesystem::current_path().string();
        std::filesystem::current_path(fPath);
    }
    if (log == AssertLogHere::Yes)
    {
        fLogFolder = logFolder();
        fMovedLog = true;
        AssertLog::initialize(); // the logger takes its folder from the current one
    }
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!fPrevious.empty())
        std::filesystem::current_path(fPrevious, ignored);
    if (fMovedLog)
        restartLogIn(fLogFolder);
    std::filesystem::remove_all(fPath, ignored);
}

std::string TempDir::logFolder()
{
    const std::string path = AssertLog::getLogPath();
    const std::string name = "\\assert.log";
    if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name))
        return {};
    return path.substr(0, path.size() - name.size());
}

void TempDir::restartLogIn(const std::string& folder)
{
    // The logger takes its folder from the current one, so it is restarted from there; a later
    // case of the same process then logs where the program started, not in a removed folder.
    std::error_code ignored;
    const std::filesystem::path here = std::filesystem::current_path(ignored);
    if (!folder.empty() && std::filesystem::is_directory(folder, ignored))
        std::filesystem::current_path(folder, ignored);
    AssertLog::initialize();
    std::filesystem::current_path(here, ignored);
}

std::string TempDir::file(const std::string& name) const
{
    return fPath + "/" + name;
}

std::string TempDir::assertLog()
{
    const std::vector<std::uint8_t> bytes = readWholeFile(resolvePath(AssertLog::getLogPath()));
    return std::string(bytes.begin(), bytes.end());
}
