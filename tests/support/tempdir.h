// A temporary working folder for a test: created empty, made the current folder for the
// test's duration (unless asked not to), and removed with everything in it afterwards. Asked to,
// it also restarts the assertion logger so that its assert.log lies in the folder, and at its
// end restarts it in the folder it logged to before, with the logger's start values.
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

    enum class AssertLogHere
    {
        No,
        Yes
    };

    explicit TempDir(Enter enter = Enter::Yes, AssertLogHere log = AssertLogHere::No);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's absolute path, without a trailing '/'.
    const std::string& path() const { return fPath; }
    // path() + "/" + name.
    std::string file(const std::string& name) const;
    // Everything the assertion logger wrote to its log so far; empty when there is no log.
    static std::string assertLog();
    // True when the assertion log holds text.
    static bool logged(const std::string& text)
    {
        return assertLog().find(text) != std::string::npos;
    }

private:
    // The folder the logger writes to; empty when it has none.
    static std::string logFolder();
    static void restartLogIn(const std::string& folder);

    std::string fPath;
    std::string fPrevious;  // the current folder to go back to; empty when not entered
    std::string fLogFolder; // where the logger wrote before this folder took its log
    bool fMovedLog = false;
};
