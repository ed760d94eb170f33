// The program-wide assertion logger. Every engine check reports through AssertLog::log:
// messages are written down, warnings are written down with their source position and the
// routine goes on, and a fatal assertion shows a box and ends the program (or returns when the
// developer chooses Retry, or throws AssertException when the logger is set to throw).
// Entries are appended to assert.log in the folder that was current at start-up.
#pragma once

// Levels of a check. Any other value counts as ASSERT_FATAL.
constexpr int ASSERT_MESSAGE = 1;
constexpr int ASSERT_WARNING = 2;
constexpr int ASSERT_FATAL = 4;

// Flags of the logger, all clear at start.
constexpr int ASSERT_FLAG_NOLOG = 1;      // write nothing; messages and warnings not counted
constexpr int ASSERT_FLAG_NOBOX = 2;      // a fatal assertion shows no box
constexpr int ASSERT_FLAG_NOWARNINGS = 4; // warnings ignored
constexpr int ASSERT_FLAG_NOMESSAGES = 8; // messages ignored

// What a fatal assertion throws while the logger is set to throw. Texts are cut to 199
// characters and always terminated.
struct AssertException
{
    AssertException(const char* file, int line, const char* message);

    char file[200];
    int line;
    char message[200];
};

// Called just before a fatal entry is written, with the entry's prefix and the message.
using AssertHook = void (*)(const char* caption, const char* message);

class AssertLog
{
public:
    // Reports a failed check: level, source file and line of the check, and its text.
    static void log(int level, const char* file, int line, const char* message);
    // Writes one entry (prefix may be null), opening and closing the log file around it.
    static void append(const char* prefix, const char* message);
    // Shows the "Assertions Logged" box when any warning or fatal assertion was logged.
    static void showSummary();
    // Sets every field to its start value, takes the log path from the current folder and
    // registers atExit with the runtime (once). Runs as a static initialiser.
    static void initialize();
    // The exit handler: shows the summary.
    static void atExit();

    static void setFlags(int flags);
    static void setHook(AssertHook hook);
    // When on, a fatal assertion throws AssertException instead of ending the process.
    static void setThrowOnFatal(bool on);
    static bool throwsOnFatal();

    // The file entries are appended to; empty when the current folder could not be read.
    static const char* getLogPath();
};

// Formats with printf rules into one static buffer of 256 bytes (longer texts are cut) and
// returns that buffer; each call overwrites the previous text.
char* formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Checks: each logs its text at its level when cond is false.
#define AssertFatal(cond, text)                                                                    \
    do                                                                                             \
    {                                                                                              \
        if (!(cond))                                                                               \
            AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, (text));                              \
    } while (0)
#define AssertWarning(cond, text)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(cond))                                                                               \
            AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__, (text));                            \
    } while (0)
#define AssertMessage(cond, text)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(cond))                                                                               \
            AssertLog::log(ASSERT_MESSAGE, __FILE__, __LINE__, (text));                            \
    } while (0)
