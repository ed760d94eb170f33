// The assertion logger: counts, the log file, the fatal box and the exit summary.
#include "assertlog.h"

#include "textformat.h"
#include "win32.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Start values; initialize() sets them again and fills in the path.
AssertHook sfFatalHook = nullptr;
int sfFlags = 0;
int sfSeparatorPending = 1;
std::string* sfpLogPath = nullptr; // never freed: the exit handler needs it after statics go
const char sfSeparator[] =
    "========================================================================\r\n";
const int sfSeparatorLength = sizeof sfSeparator - 1; // 72 equals signs and CR LF
int sfnMessages = 0;
int sfnWarnings = 0;
int sfnFatals = 0;
int sfThrowOnFatal = 0;
bool sfInitialized = false;
bool sfExitRegistered = false;

// The original's folder buffer held 241 characters; a longer folder still gets its full path.
constexpr DWORD FOLDER_LIMIT = 241;

std::string currentFolder()
{
    std::string folder(FOLDER_LIMIT, '\0');
    DWORD length = GetCurrentDirectoryA(FOLDER_LIMIT, folder.data());
    if (length >= FOLDER_LIMIT)
    {
        folder.assign(length, '\0');
        length = GetCurrentDirectoryA(length, folder.data());
    }
    if (length == 0 || length >= folder.size() + 1)
        return {};
    folder.resize(length);
    return folder;
}

void setStartValues()
{
    sfFatalHook = nullptr;
    sfFlags = 0;
    sfSeparatorPending = 1;
    sfnMessages = 0;
    sfnWarnings = 0;
    sfnFatals = 0;
    sfThrowOnFatal = 0;
    if (!sfpLogPath)
        sfpLogPath = new std::string;
    const std::string folder = currentFolder();
    // The file's real path, as the summary shows it to the user.
    *sfpLogPath = folder.empty() ? std::string() : folder + "/assert.log";
    sfInitialized = true;
}

// Registered at the logger's own place among the static initialisers, even when an earlier
// initialiser already logged: exit handlers run in reverse order, and the summary comes first.
void registerExitHandler()
{
    if (!sfExitRegistered)
    {
        sfExitRegistered = true;
        std::atexit(AssertLog::atExit);
    }
}

// A check made by a static initialiser that runs before the logger's own finds it ready.
void ensureInitialized()
{
    if (!sfInitialized)
        setStartValues();
}

bool writeText(HANDLE file, const char* text, std::size_t length)
{
    DWORD written = 0;
    return WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) != FALSE;
}

void logFatal(const char* file, int line, const char* message)
{
    ++sfnFatals;
    if (!sfThrowOnFatal)
    {
        const std::string caption = formatText("FATAL:   %s @ %d\n\nRetry to Break", file, line);
        if (!(sfFlags & ASSERT_FLAG_NOBOX))
        {
            const int answer =
                MessageBoxA(nullptr, message, caption.c_str(),
                            MB_RETRYCANCEL | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
            if (answer == IDRETRY)
            {
                DebugBreak();
                return;
            }
        }
    }
    const std::string prefix = formatText("FATAL:   %s @ %d\r\n", file, line);
    if (sfFatalHook)
        sfFatalHook(prefix.c_str(), message);
    AssertLog::append(prefix.c_str(), message);
    if (sfThrowOnFatal)
        throw AssertException(file, line, message);
    AssertLog::showSummary();
    ExitProcess(1);
}

// Runs the logger's start-up among the static initialisers of the engine.
[[maybe_unused]] const bool sfStarted = (ensureInitialized(), registerExitHandler(), true);

} // namespace

AssertException::AssertException(const char* inFile, int inLine, const char* inMessage)
    : file{}, line(inLine), message{}
{
    if (inFile)
        std::snprintf(file, sizeof file, "%s", inFile);
    if (inMessage)
        std::snprintf(message, sizeof message, "%s", inMessage);
}

void AssertLog::initialize()
{
    setStartValues();
    registerExitHandler();
}

void AssertLog::atExit()
{
    showSummary();
}

void AssertLog::setFlags(int flags)
{
    ensureInitialized();
    sfFlags = flags;
}

void AssertLog::setHook(AssertHook hook)
{
    ensureInitialized();
    sfFatalHook = hook;
}

void AssertLog::setThrowOnFatal(bool on)
{
    ensureInitialized();
    sfThrowOnFatal = on ? 1 : 0;
}

bool AssertLog::throwsOnFatal()
{
    return sfThrowOnFatal != 0;
}

const char* AssertLog::getLogPath()
{
    ensureInitialized();
    return sfpLogPath->c_str();
}

void AssertLog::log(int level, const char* file, int line, const char* message)
{
    ensureInitialized();
    if (!file)
        file = "";
    if (!message)
        message = "";
    // Logging opens and writes files; the caller's system error must survive it.
    const DWORD callerError = GetLastError();
    switch (level)
    {
    case ASSERT_MESSAGE:
        if (!(sfFlags & (ASSERT_FLAG_NOLOG | ASSERT_FLAG_NOMESSAGES)))
        {
            ++sfnMessages;
            append(nullptr, message);
        }
        break;
    case ASSERT_WARNING:
        if (!(sfFlags & (ASSERT_FLAG_NOLOG | ASSERT_FLAG_NOWARNINGS)))
        {
            ++sfnWarnings;
            append(formatText("WARNING: %s @ %d\r\n  ", file, line).c_str(), message);
        }
        break;
    default:
        logFatal(file, line, message);
        break;
    }
    SetLastError(callerError);
}

void AssertLog::append(const char* prefix, const char* message)
{
    ensureInitialized();
    if (sfFlags & ASSERT_FLAG_NOLOG)
        return;
    HANDLE file = CreateFileA(sfpLogPath->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return; // the entry is lost; the separator stays pending
    if (SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER)
    {
        bool ok = true;
        if (sfSeparatorPending)
        {
            ok = writeText(file, sfSeparator, sfSeparatorLength);
            if (ok)
                sfSeparatorPending = 0;
        }
        if (ok && prefix)
            ok = writeText(file, prefix, std::strlen(prefix));
        if (ok && message)
            ok = writeText(file, message, std::strlen(message));
        if (ok)
            writeText(file, "\r\n", 2);
    }
    CloseHandle(file);
}

void AssertLog::showSummary()
{
    ensureInitialized();
    if (sfnWarnings == 0 && sfnFatals == 0)
        return;
    const std::string text =
        formatText("%d\tMessage%s\n%d\tWarning%s\n%d\tFatal\nLogged in %s", sfnMessages,
                   sfnMessages == 1 ? "" : "s", sfnWarnings, sfnWarnings == 1 ? "" : "s", sfnFatals,
                   sfpLogPath->c_str());
    MessageBoxA(nullptr, text.c_str(), "Assertions Logged",
                MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND);
}

char* formatMessage(const char* format, ...)
{
    static char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
