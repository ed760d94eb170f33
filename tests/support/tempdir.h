// A temporary working folder for a test: created empty, made the current folder for the
// test's duration (unless asked not to), and removed with everything in it afterwards.
#pragma once

#include <string>

class TempDir
{
public:
    enum class Enter
    {
        Yes,
        No
    };

    explicit TempDir(Enter enter = Enter::Yes);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's absolute path, without a trailing '/'.
    const std::string& path() const { return fPath; }
    // path() + "/" + name.
    std::string file(const std::string& name) const;

private:
    std::string fPath;
    std::string fPrevious; // the current folder to go back to; empty when not entered
};
