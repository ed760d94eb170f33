// The assertion logger: the bytes it appends, its boxes, its summary and how a fatal ends.
#include "assertlog.h"

#include "boxrecorder.h"
#include "bytebuilder.h"
#include "tempdir.h"
#include "win32.h"
#include "winpath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using ::testing::HasSubstr;
using ::testing::Not;

// The line of 72 '=' and CRLF that comes before the first entry each run writes to the file.
const std::string SEPARATOR = std::string(72, '=') + "\r\n";
// The exact style bits the fatal box and the summary box must carry.
constexpr UINT FATAL_BOX = MB_RETRYCANCEL | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND;
constexpr UINT SUMMARY_BOX = MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND;

// SetUp runs after the TempDir member exists, and the tests expect the log in dir's folder, so
// initialize reads the start folder after the TempDir is in place.
class AssertLogTest : public ::testing::Test
{
protected:
    // A new run: start values, and the log in the test's own folder.
    void SetUp() override { AssertLog::initialize(); }

    static std::string logText()
    {
        // The log path goes through resolvePath before the file is read.
        const std::vector<std::uint8_t> bytes = readWholeFile(resolvePath(AssertLog::getLogPath()));
        return std::string(bytes.begin(), bytes.end());
    }

    // The summary as showSummary must format it: "Message" and "Warning" take an "s" unless the
    // count is exactly 1, "Fatal" never does; for (0, 2, 0) this gives
    // "0\tMessages\n2\tWarnings\n0\tFatal\nLogged in " and the log path.
    static std::string summaryText(int messages, int warnings, int fatals)
    {
        char text[1024];
        std::snprintf(text, sizeof text, "%d\tMessage%s\n%d\tWarning%s\n%d\tFatal\nLogged in %s",
                      messages, messages == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s",
                      fatals, AssertLog::getLogPath());
        return text;
    }

    // The text of the summary box, "" when none is shown.
    static std::string shownSummary()
    {
        // The recorder answers IDOK to each box shown while it lives and keeps what each box
        // showed.
        BoxRecorder boxes(IDOK);
        AssertLog::showSummary();
        if (boxes.boxes.empty())
            return {};
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "Assertions Logged");
        EXPECT_EQ(boxes.boxes[0].type, SUMMARY_BOX);
        return boxes.boxes[0].text;
    }

    TempDir dir;
};

TEST_F(AssertLogTest, LogPathIsStartFolderAndDoesNotMove)
{
    EXPECT_EQ(std::string(AssertLog::getLogPath()), dir.path() + "/assert.log");
    TempDir other;
    AssertLog::log(ASSERT_WARNING, "f.cpp", 1, "stays");
    // 29 is the entry "WARNING: f.cpp @ 1\r\n  stays\r\n": 9 + 5 + 3 + 1 + 2 + 7 + 2 bytes,
    // written into the start folder and not into the newer TempDir.
    EXPECT_EQ(readWholeFile(dir.file("assert.log")).size(), SEPARATOR.size() + 29);
    // The summary names the file as it lies on disk, in the start folder.
    EXPECT_EQ(shownSummary(),
              "0\tMessages\n1\tWarning\n0\tFatal\nLogged in " + dir.path() + "/assert.log");
}

TEST_F(AssertLogTest, EntryBytesForEachLevelAndFlag)
{
    struct Case
    {
        const char* name;
        int level;
        int flags;
        // An entry is the text after the one separator; null means the whole file must be missing.
        const char* entry; // what follows the separator; null: the file is not written
        int messages, warnings, fatals;
    };
    // Any level other than message and warning, 0 and 3 included, counts as fatal. A warning's
    // text is indented by two spaces, and "FATAL:" is padded to the width of "WARNING: ". A fatal
    // is counted even under NOLOG, and each of NOMESSAGES and NOWARNINGS silences only its own
    // level.
    const Case cases[] = {
        {"message", ASSERT_MESSAGE, 0, "text\r\n", 1, 0, 0},
        {"warning", ASSERT_WARNING, 0, "WARNING: f.cpp @ 12\r\n  text\r\n", 0, 1, 0},
        {"fatal", ASSERT_FATAL, 0, "FATAL:   f.cpp @ 12\r\ntext\r\n", 0, 0, 1},
        {"level 3 is fatal", 3, 0, "FATAL:   f.cpp @ 12\r\ntext\r\n", 0, 0, 1},
        {"level 0 is fatal", 0, 0, "FATAL:   f.cpp @ 12\r\ntext\r\n", 0, 0, 1},
        {"message, no log", ASSERT_MESSAGE, ASSERT_FLAG_NOLOG, nullptr, 0, 0, 0},
        {"message, no messages", ASSERT_MESSAGE, ASSERT_FLAG_NOMESSAGES, nullptr, 0, 0, 0},
        {"message, no warnings", ASSERT_MESSAGE, ASSERT_FLAG_NOWARNINGS, "text\r\n", 1, 0, 0},
        {"warning, no log", ASSERT_WARNING, ASSERT_FLAG_NOLOG, nullptr, 0, 0, 0},
        {"warning, no warnings", ASSERT_WARNING, ASSERT_FLAG_NOWARNINGS, nullptr, 0, 0, 0},
        {"warning, no messages", ASSERT_WARNING, ASSERT_FLAG_NOMESSAGES,
         "WARNING: f.cpp @ 12\r\n  text\r\n", 0, 1, 0},
        {"fatal, no log: still counted", ASSERT_FATAL, ASSERT_FLAG_NOLOG, nullptr, 0, 0, 1},
        {"fatal, no box", ASSERT_FATAL, ASSERT_FLAG_NOBOX, "FATAL:   f.cpp @ 12\r\ntext\r\n", 0, 0,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts a new run and removes the file, so its entry must follow exactly one
        // separator.
        AssertLog::initialize();
        std::remove(dir.file("assert.log").c_str());
        AssertLog::setFlags(c.flags);
        // In throw mode a fatal throws AssertException instead of asking and exiting, so every
        // case returns to the loop.
        AssertLog::setThrowOnFatal(true);
        // Cancel ends the process when a fatal box is shown, so any box shown here would end the
        // test as well.
        BoxRecorder boxes(IDCANCEL);
        try
        {
            AssertLog::log(c.level, "f.cpp", 12, "text");
            // Reached only when log returned, which the table allows only for the levels that are
            // not fatal.
            EXPECT_EQ(c.fatals, 0) << "a fatal assertion returned";
        }
        catch (const AssertException&)
        {
            EXPECT_EQ(c.fatals, 1);
        }
        EXPECT_TRUE(boxes.boxes.empty()); // throw mode shows no box
        if (c.entry)
            EXPECT_EQ(logText(), SEPARATOR + c.entry);
        else
            EXPECT_FALSE(pathExists(dir.file("assert.log")));
        // The summary box appears only once a warning or a fatal is counted; messages alone show
        // nothing.
        const bool summary = c.warnings + c.fatals > 0;
        EXPECT_EQ(shownSummary(), summary ? summaryText(c.messages, c.warnings, c.fatals) : "");
    }
}

TEST_F(AssertLogTest, SeparatorOncePerRunAfterExistingEntries)
{
    // The file's earlier contents are kept: the run's separator and entries are appended after
    // them.
    ASSERT_TRUE(ByteBuilder().text("old\r\n").writeTo(dir.file("assert.log")));
    AssertLog::log(ASSERT_WARNING, "a.cpp", 1, "first");
    AssertLog::log(ASSERT_WARNING, "b.cpp", 2, "second");
    EXPECT_EQ(logText(), "old\r\n" + SEPARATOR + "WARNING: a.cpp @ 1\r\n  first\r\n" +
                             "WARNING: b.cpp @ 2\r\n  second\r\n");
    EXPECT_EQ(shownSummary(), summaryText(0, 2, 0));
    // A second showSummary gives the same text, so showing the summary leaves the counts as they
    // were.
    EXPECT_THAT(shownSummary(), HasSubstr("0\tMessages\n2\tWarnings\n0\tFatal\nLogged in "));

    AssertLog::initialize(); // the next run begins with its own separator
    AssertLog::log(ASSERT_MESSAGE, "c.cpp", 3, "third");
    EXPECT_EQ(logText(), "old\r\n" + SEPARATOR + "WARNING: a.cpp @ 1\r\n  first\r\n" +
                             "WARNING: b.cpp @ 2\r\n  second\r\n" + SEPARATOR + "third\r\n");
}

TEST_F(AssertLogTest, LostEntryLeavesSeparatorPending)
{
    // A folder under the log's name makes opening the file fail, so this warning never reaches it.
    ASSERT_EQ(mkdir(dir.file("assert.log").c_str(), 0700), 0); // a folder cannot be opened
    AssertLog::log(ASSERT_WARNING, "a.cpp", 1, "lost");
    ASSERT_EQ(rmdir(dir.file("assert.log").c_str()), 0);
    AssertLog::log(ASSERT_MESSAGE, "a.cpp", 2, "kept");
    // The separator is written with the first entry that actually reaches the file, not with the
    // first attempt to write.
    EXPECT_EQ(logText(), SEPARATOR + "kept\r\n");
    EXPECT_EQ(shownSummary(), summaryText(1, 1, 0)); // the lost entry still counts
}

TEST_F(AssertLogTest, SummaryPlurals)
{
    struct Case
    {
        int messages, warnings, fatals;
        const char* counts; // the text before "Logged in"; null: no box
    };
    const Case cases[] = {
        {0, 0, 0, nullptr},
        {2, 0, 0, nullptr}, // messages alone show nothing
        {1, 1, 0, "1\tMessage\n1\tWarning\n0\tFatal\n"},
        {0, 1, 0, "0\tMessages\n1\tWarning\n0\tFatal\n"},
        {2, 2, 0, "2\tMessages\n2\tWarnings\n0\tFatal\n"},
        {0, 0, 1, "0\tMessages\n0\tWarnings\n1\tFatal\n"},
        {1, 0, 2, "1\tMessage\n0\tWarnings\n2\tFatal\n"},
    };
    for (const Case& c : cases)
    {
        AssertLog::initialize();
        {
            // Retry makes each fatal return; the braces end this recorder before shownSummary
            // makes its own.
            BoxRecorder retry(IDRETRY);
            for (int i = 0; i < c.messages; ++i)
                AssertLog::log(ASSERT_MESSAGE, "m.cpp", i, "m");
            for (int i = 0; i < c.warnings; ++i)
                AssertLog::log(ASSERT_WARNING, "w.cpp", i, "w");
            for (int i = 0; i < c.fatals; ++i)
                AssertLog::log(ASSERT_FATAL, "f.cpp", i, "f");
        }
        const std::string expected =
            c.counts ? std::string(c.counts) + "Logged in " + AssertLog::getLogPath() : "";
        EXPECT_EQ(shownSummary(), expected) << c.messages << c.warnings << c.fatals;
    }
}

TEST_F(AssertLogTest, RetryCountsWritesNothingAndReturns)
{
    // A 600-character file name checks that the caption holds the whole name, with no fixed
    // buffer.
    const std::string longFile = std::string(600, 'd') + ".cpp"; // the caption has no fixed size
    BoxRecorder boxes(IDRETRY);
    AssertLog::log(ASSERT_FATAL, longFile.c_str(), 77, "boom");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "boom");
    EXPECT_EQ(boxes.boxes[0].caption, "FATAL:   " + longFile + " @ 77\n\nRetry to Break");
    EXPECT_EQ(boxes.boxes[0].type, FATAL_BOX);
    // Answering Retry shows the box and counts the fatal but writes no entry, so the file never
    // appears.
    EXPECT_FALSE(pathExists(dir.file("assert.log")));
    EXPECT_EQ(shownSummary(), summaryText(0, 0, 1));
}

// The hook is a plain function pointer and cannot capture, so what it saw is kept in a global.
std::string hookSaw;

void recordFatalHook(const char* caption, const char* message)
{
    hookSaw = std::string(caption) + "|" + message;
}

TEST_F(AssertLogTest, ThrowModeWritesEntryCallsHookAndThrows)
{
    AssertLog::setThrowOnFatal(true);
    AssertLog::setHook(recordFatalHook);
    BoxRecorder boxes(IDRETRY);
    try
    {
        // The hook gets the entry's header, CRLF included, and the message as two separate
        // strings.
        AssertFatal(1 == 2, "VXThing::check: broken");
        FAIL() << "no exception";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(e.message, "VXThing::check: broken");
        // The exception carries the file and line of the macro's call site.
        EXPECT_STREQ(e.file, __FILE__);
        EXPECT_GT(e.line, 0);
        EXPECT_EQ(hookSaw, std::string("FATAL:   ") + __FILE__ + " @ " + std::to_string(e.line) +
                               "\r\n|VXThing::check: broken");
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_THAT(logText(), HasSubstr("\r\nVXThing::check: broken\r\n"));
}

TEST_F(AssertLogTest, MacrosLogOnlyWhenConditionFails)
{
    AssertWarning(true, "not logged");
    AssertMessage(true, "not logged");
    AssertWarning(false, "warned");
    AssertMessage(false, "noted");
    // Two lines up is the AssertWarning(false, ...) call; a message entry carries no file or line,
    // so only the warning shows the location.
    const std::string line = std::to_string(__LINE__ - 2);
    EXPECT_EQ(logText(),
              SEPARATOR + "WARNING: " + __FILE__ + " @ " + line + "\r\n  warned\r\n" + "noted\r\n");
}

// The log's own file calls must leave the caller's last error as it was.
TEST_F(AssertLogTest, LoggingKeepsCallersSystemError)
{
    SetLastError(ERROR_SHARING_VIOLATION);
    AssertLog::log(ASSERT_WARNING, "a.cpp", 1, "w");
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

// Six nested 50-character folders give a start folder of over 300 characters, which the log path
// must hold in full.
TEST_F(AssertLogTest, LongStartFolderStillGivesFullPath)
{
    std::string folder = dir.path();
    for (int i = 0; i < 6; ++i)
    {
        folder += "/" + std::string(50, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    ASSERT_EQ(chdir(folder.c_str()), 0);
    AssertLog::initialize();
    EXPECT_EQ(std::string(AssertLog::getLogPath()), folder + "/assert.log");
    AssertLog::log(ASSERT_MESSAGE, "a.cpp", 1, "deep");
    // 6 is "deep\r\n", the message entry after the separator.
    EXPECT_EQ(readWholeFile(folder + "/assert.log").size(), SEPARATOR.size() + 6);
}

// Removing the current folder makes it unreadable, so the log path becomes "", nothing is written,
// and the summary ends right after "Logged in ".
TEST_F(AssertLogTest, UnreadableStartFolderWritesNothing)
{
    const std::string gone = dir.file("gone");
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    AssertLog::initialize();
    EXPECT_STREQ(AssertLog::getLogPath(), "");
    AssertLog::log(ASSERT_WARNING, "a.cpp", 1, "w");
    EXPECT_EQ(shownSummary(), "0\tMessages\n1\tWarning\n0\tFatal\nLogged in ");
}

TEST(FormatMessage, ReturnsItsOneBuffer)
{
    // formatMessage returns one shared buffer, so each call overwrites the text of the one before.
    char* first = formatMessage("%s has %d", "list", 3);
    EXPECT_STREQ(first, "list has 3");
    char* second = formatMessage("again %x", 255);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "again ff");
}

TEST(FormatMessage, LongTextIsCutToBuffer)
{
    const std::string longText(400, 'x');
    // 400 characters come back cut to 255.
    EXPECT_EQ(std::strlen(formatMessage("%s", longText.c_str())), 255u);
}

TEST(AssertExceptionTest, TextsAreCutAndTerminated)
{
    const std::string longText(300, 'q');
    // The arguments are file, line and message; each text is cut to 199 characters and terminated.
    const AssertException e(longText.c_str(), 5, longText.c_str());
    EXPECT_EQ(std::strlen(e.file), 199u);
    EXPECT_EQ(std::strlen(e.message), 199u);
    EXPECT_EQ(e.line, 5);
}

// The child forks from the test, so it writes into the same folder; it ends by itself
// (no stdin, no box waits), so nothing is left hanging.
class AssertLogDeathTest : public AssertLogTest
{
protected:
    void SetUp() override
    {
        // The "fast" style forks without running the program again, so the child keeps the
        // fixture's run, its counts and its log folder.
        GTEST_FLAG_SET(death_test_style, "fast");
        AssertLogTest::SetUp();
        // With no host to answer, boxes answer 0, which the log reads as if the box were closed;
        // the expected output shows answer 2, IDCANCEL.
        setMessageBoxDefault(0); // boxes without a host answer as closing them would
    }
};

// Counts matches that may overlap, each search starting one character past the last match.
int countOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

MATCHER_P2(ContainsTimes, what, times, "")
{
    return countOf(arg, what) == times;
}

TEST_F(AssertLogDeathTest, CancelWritesEntryShowsSummaryOnceAndExitsWithOne)
{
    AssertLog::log(ASSERT_WARNING, "w.cpp", 3, "earlier");
    // Cancel writes the entry, shows the summary exactly once with the fatal counted, and exits
    // with code 1; the boxes are checked through the child's output.
    EXPECT_EXIT(AssertLog::log(ASSERT_FATAL, "f.cpp", 12, "boom"), ::testing::ExitedWithCode(1),
                ::testing::AllOf(HasSubstr("FATAL:   f.cpp @ 12\n\nRetry to Break\nboom\n"
                                           "[Retry/Cancel] answered 2"),
                                 ContainsTimes(std::string("Assertions Logged"), 1),
                                 HasSubstr("0\tMessages\n1\tWarning\n1\tFatal\n")));
    // The child wrote into the same folder, so the parent reads both entries after it ends.
    EXPECT_EQ(logText(), SEPARATOR + "WARNING: w.cpp @ 3\r\n  earlier\r\n" +
                             "FATAL:   f.cpp @ 12\r\nboom\r\n");
}

TEST_F(AssertLogDeathTest, NoBoxFlagEndsWithoutFatalBox)
{
    AssertLog::setFlags(ASSERT_FLAG_NOBOX);
    // Under NOBOX a fatal shows no box of its own but still shows the summary once and exits with
    // 1.
    EXPECT_EXIT(AssertLog::log(ASSERT_FATAL, "f.cpp", 12, "boom"), ::testing::ExitedWithCode(1),
                ::testing::AllOf(Not(HasSubstr("Retry to Break")),
                                 ContainsTimes(std::string("Assertions Logged"), 1)));
    EXPECT_EQ(logText(), SEPARATOR + "FATAL:   f.cpp @ 12\r\nboom\r\n");
}

TEST_F(AssertLogDeathTest, NormalExitShowsSummaryOnlyAfterWarnings)
{
    // A normal std::exit shows the summary after a warning, but not after messages alone.
    EXPECT_EXIT(
        {
            AssertLog::log(ASSERT_WARNING, "w.cpp", 3, "w");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), HasSubstr("0\tMessages\n1\tWarning\n0\tFatal\n"));
    EXPECT_EXIT(
        {
            AssertLog::log(ASSERT_MESSAGE, "m.cpp", 3, "m");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), Not(HasSubstr("Assertions Logged")));
}

} // namespace
