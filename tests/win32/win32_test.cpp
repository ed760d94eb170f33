// The kernel calls over POSIX: files, errors, paths, message boxes and the process.
#include "win32.h"

#include "boxrecorder.h"
#include "bytebuilder.h"
#include "otherhandle.h"
#include "tempdir.h"
#include "winpath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using ::testing::HasSubstr;

// Each test gets its own TempDir. openFile asks for share mode 0, no security attributes and
// normal attributes, so only name, access and disposition vary.
class FileCallsTest : public ::testing::Test
{
protected:
    HANDLE openFile(const std::string& name, DWORD access, DWORD disposition)
    {
        return CreateFileA(name.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }

    TempDir dir;
};

// Each disposition is tried against a missing and an existing file. A success still sets the last
// error: ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS met an existing file, NO_ERROR
// otherwise. The unknown disposition 9 fails and leaves the five bytes of "hello" as they were.
TEST_F(FileCallsTest, Dispositions)
{
    struct Case
    {
        const char* name;
        bool exists;
        DWORD disposition;
        bool opens;
        DWORD error;
        std::size_t sizeAfter; // of the file once the handle is closed; 0 also when missing
    };
    const Case cases[] = {
        {"create new, missing", false, CREATE_NEW, true, NO_ERROR, 0},
        {"create new, existing", true, CREATE_NEW, false, ERROR_FILE_EXISTS, 5},
        {"create always, missing", false, CREATE_ALWAYS, true, NO_ERROR, 0},
        {"create always, existing", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, 0},
        {"open existing, missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, 0},
        {"open existing, existing", true, OPEN_EXISTING, true, NO_ERROR, 5},
        {"open always, missing", false, OPEN_ALWAYS, true, NO_ERROR, 0},
        {"open always, existing", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, 5},
        {"truncate existing, missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, 0},
        {"truncate existing, existing", true, TRUNCATE_EXISTING, true, NO_ERROR, 0},
        {"unknown disposition", true, 9, false, ERROR_INVALID_PARAMETER, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("file.bin");
        // Removing the file first makes each case start from its own exists flag, whatever the
        // case before left. The call just fails when there is nothing to remove.
        std::remove(path.c_str());
        if (c.exists)
        {
            ASSERT_TRUE(ByteBuilder().text("hello").writeTo(path));
        }
        HANDLE file = openFile(path, GENERIC_READ | GENERIC_WRITE, c.disposition);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        if (file != INVALID_HANDLE_VALUE)
        {
            EXPECT_TRUE(CloseHandle(file));
        }
        // Only CREATE_ALWAYS and TRUNCATE_EXISTING on an existing file cut it to 0; every other
        // case that finds the file keeps "hello".
        EXPECT_EQ(readWholeFile(path).size(), c.sizeAfter);
    }
}

// A missing parent folder gives ERROR_PATH_NOT_FOUND even for OPEN_ALWAYS, which would otherwise
// create the file. A folder opened as a file gives ERROR_ACCESS_DENIED. A 300-character name gives
// ERROR_FILENAME_EXCED_RANGE, and an empty name counts as a path that does not exist.
TEST_F(FileCallsTest, OpenFailures)
{
    struct Case
    {
        std::string name;
        DWORD access;
        DWORD disposition;
        DWORD error;
    };
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    const Case cases[] = {
        {dir.file("missing/file.bin"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {dir.file("missing/file.bin"), GENERIC_WRITE, OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
        {dir.file("folder"), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {dir.file("folder"), GENERIC_WRITE, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
        {"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {dir.file(std::string(300, 'n')), GENERIC_READ, OPEN_EXISTING, ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(openFile(c.name, c.access, c.disposition), INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // A null name fails too; the last error is not checked for it.
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST_F(FileCallsTest, ReadWriteSeekAndSize)
{
    HANDLE file = openFile(dir.file("rw.bin"), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(file, "0123456789", 10, &count, nullptr));
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(GetFileSize(file, nullptr), 10u);

    struct Seek
    {
        LONG distance;
        DWORD method;
        DWORD result;
        DWORD error;
    };
    // From position 10 after the write, 3 from the start gives 3, then 2 further gives 5, and 1
    // before the end gives 9. Going 20 back from 9 would reach -11 and fails with
    // ERROR_NEGATIVE_SEEK, as does -1 from the start; method 7 is unknown. The next success clears
    // the last error again, and 100 lies past the end yet is accepted.
    const Seek seeks[] = {
        {3, FILE_BEGIN, 3, NO_ERROR},
        {2, FILE_CURRENT, 5, NO_ERROR},
        {-1, FILE_END, 9, NO_ERROR},
        {0, FILE_CURRENT, 9, NO_ERROR},
        {-20, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {-1, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {0, 7, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
        {100, FILE_BEGIN, 100, NO_ERROR},
    };
    for (const Seek& s : seeks)
    {
        EXPECT_EQ(SetFilePointer(file, s.distance, nullptr, s.method), s.result) << s.distance;
        EXPECT_EQ(GetLastError(), s.error) << s.distance;
    }
    char bytes[8] = {};
    EXPECT_TRUE(ReadFile(file, bytes, 8, &count, nullptr)); // past the end: 0 bytes, success
    EXPECT_EQ(count, 0u);
    // From 6, an 8-byte read gets only the 4 bytes left, and count says so.
    EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
    EXPECT_TRUE(ReadFile(file, bytes, 8, &count, nullptr));
    EXPECT_EQ(std::string(bytes, count), "6789");
    LONG high = 0;
    // With a high word passed, the distance is the 64-bit value of high and low. On return, high
    // holds the upper half of the new position, which is 0 for 1.
    EXPECT_EQ(SetFilePointer(file, 1, &high, FILE_BEGIN), 1u);
    EXPECT_EQ(high, 0);
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
}

// Each handle has one access right, and both are open at once although the share mode is 0. A call
// outside a handle's right fails with ERROR_ACCESS_DENIED. A failed write still sets count to 0,
// which is why count starts at 7.
TEST_F(FileCallsTest, AccessIsChecked)
{
    ASSERT_TRUE(ByteBuilder().text("abc").writeTo(dir.file("a.bin")));
    HANDLE reader = openFile(dir.file("a.bin"), GENERIC_READ, OPEN_EXISTING);
    HANDLE writer = openFile(dir.file("a.bin"), GENERIC_WRITE, OPEN_EXISTING);
    DWORD count = 7;
    char byte = 0;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(count, 0u);
    // Flushing fails on the read-only handle as well.
    EXPECT_FALSE(FlushFileBuffers(reader));
    EXPECT_FALSE(ReadFile(writer, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(reader));
    EXPECT_TRUE(CloseHandle(writer));
}

TEST_F(FileCallsTest, ClosedHandleStaysInvalid)
{
    HANDLE first = openFile(dir.file("a.bin"), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_TRUE(CloseHandle(first));
    HANDLE second = openFile(dir.file("b.bin"), GENERIC_WRITE, CREATE_ALWAYS);
    EXPECT_NE(first, second); // the descriptor may come back; the handle does not
    DWORD count = 0;
    // A closed handle, INVALID_HANDLE_VALUE and null are refused alike. Each call fails or returns
    // its failure value, and the last error is ERROR_INVALID_HANDLE.
    for (HANDLE bad : {first, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)})
    {
        EXPECT_FALSE(WriteFile(bad, "x", 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    // Closing took the handle out of use, so it maps to no descriptor.
    EXPECT_EQ(fileDescriptorOf(first), -1);
    EXPECT_TRUE(CloseHandle(second));
}

// The descriptor is closed behind the handle's back, so CloseHandle's own close fails and reports
// ERROR_INVALID_HANDLE. The handle is still given up and maps to -1 afterwards.
TEST_F(FileCallsTest, FailedCloseStillGivesUpHandle)
{
    HANDLE file = openFile(dir.file("a.bin"), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_EQ(::close(fileDescriptorOf(file)), 0);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(fileDescriptorOf(file), -1);
}

TEST_F(FileCallsTest, WriteToFullDeviceFails)
{
    // /dev/full opens, but every write to it fails for lack of space. That failure reaches the
    // caller as ERROR_DISK_FULL, with count reset from 9 to 0.
    HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    DWORD count = 9;
    EXPECT_FALSE(WriteFile(full, "abc", 3, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(FlushFileBuffers(full)); // a device without synchronisation
    EXPECT_TRUE(CloseHandle(full));
}

// When a path does not exist as written, each of its folders is matched without regard to case,
// and backslashes become slashes. A last part that matches nothing keeps its spelling under the
// resolved folders, so a file can be created there. Once a folder matches nothing, the rest stays
// as written. An empty or null path resolves to an empty string.
TEST_F(FileCallsTest, CaseInsensitiveFallbackFolderByFolder)
{
    ASSERT_EQ(mkdir(dir.file("Textures").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("Textures/Wood").c_str(), 0700), 0);
    ASSERT_TRUE(ByteBuilder().text("oak").writeTo(dir.file("Textures/Wood/Oak.BMP")));
    struct Case
    {
        std::string written;
        std::string resolved;
    };
    const Case cases[] = {
        {dir.path() + "\\textures\\WOOD\\oak.bmp", dir.file("Textures/Wood/Oak.BMP")},
        {dir.path() + "/TEXTURES/wood/OAK.bmp", dir.file("Textures/Wood/Oak.BMP")},
        {dir.path() + "\\textures\\new.bmp", dir.file("Textures/new.bmp")}, // to be created
        {dir.path() + "\\nothing\\WOOD", dir.file("nothing/WOOD")},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolvePath(c.written.c_str()), c.resolved) << c.written;
    EXPECT_EQ(resolvePath(nullptr), "");

    // CreateFileA resolves its name the same way, so the wrong case and backslashes still open the
    // 3-byte file.
    HANDLE file = CreateFileA((dir.path() + "\\TEXTURES\\wood\\oak.bmp").c_str(), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 3u);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileCallsTest, ExactNameWinsOverOtherCases)
{
    ASSERT_TRUE(ByteBuilder().text("1").writeTo(dir.file("a.txt")));
    ASSERT_TRUE(ByteBuilder().text("22").writeTo(dir.file("A.txt")));
    EXPECT_EQ(resolvePath(dir.file("A.txt").c_str()), dir.file("A.txt"));
    // With no exact match, the name that sorts first by bytes wins. 'A' is 0x41 and 'a' is 0x61,
    // so "A.txt" comes before "a.txt".
    EXPECT_EQ(resolvePath(dir.file("A.TXT").c_str()), dir.file("A.txt")); // first in byte order
}

// Read-ahead: a read-only handle serves small reads from a buffer of its own while it holds a
// read lease. Every answer must be the one the file itself gives at that moment, also when
// another handle changes the file between two reads; a read-write handle reads as it is asked.
class ReadAheadTest : public FileCallsTest
{
protected:
    static constexpr int FILE_SIZE = 150000; // more than two read-ahead buffers

    void SetUp() override
    {
        path = dir.file("ahead.bin");
        content.resize(FILE_SIZE);
        // Byte i is the low 8 bits of i * 31 + i / 256. Neighbours always differ, and bytes 256
        // apart differ by one because 256 * 31 is a multiple of 256: byte 0 is 0, byte 1 is 31 and
        // byte 256 is 1. A read from a wrong offset therefore shows up.
        for (int i = 0; i < FILE_SIZE; ++i)
            content[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 31 + (i >> 8));
        ASSERT_TRUE(ByteBuilder().bytes(content).writeTo(path));
        // The time is taken after the file is written and set an hour back. dateBack can then give
        // the file a time before any read in the test.
        clock_gettime(CLOCK_REALTIME, &dated);
        dated.tv_sec -= 3600;
    }

    // Sets the file's times back an hour: a writer that puts a timestamp back after a change.
    void dateBack()
    {
        // The same time goes to both access and modification time.
        const struct timespec times[2] = {dated, dated};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    std::string path;
    std::vector<std::uint8_t> content; // what the file holds, kept in step with every change
    struct timespec dated = {};
};

// One step of a script run against a handle. After each step the test keeps content and the
// expected position in line with it.
struct AheadStep
{
    enum Op
    {
        Read,        // value bytes through the handle
        Seek,        // to value, FILE_BEGIN
        SeekCurrent, // by value
        SeekEnd,     // by value
        Write,       // value bytes through the same handle
        OtherWrite,  // value bytes through another handle at `at`
        OtherResize, // the file cut or grown to value bytes by another handle
        DateBack,    // the file's modification time set back to where the fixture put it
        ExpectAhead, // readAheadOf the handle is value
    } op;
    // A count, a position, a distance or a size, depending on op.
    int value;
    // Only OtherWrite uses it, as the offset its bytes go to.
    int at = 0;
};

struct AheadSequence
{
    // Shown in each step's trace and in the final comparison.
    const char* name;
    std::vector<AheadStep> steps;
    DWORD access = 0; // the one handle access to run with; 0: read-write, and read-only too
};

TEST_F(ReadAheadTest, EveryAnswerIsTheFilesOwn)
{
    using S = AheadStep;
    // The ExpectAhead values assume a buffer of this size. In the first sequence, a 2048-byte read
    // fills it from 0 and leaves 63488 ahead. After the seek to 65000, a 2048-byte read takes the
    // 536 bytes left and 1512 from a new buffer at 65536. It ends at 67048 with 2 * AHEAD - 67048
    // = 64024 ahead. The 70000-byte read then ends at 137048, leaving the 12952 bytes up to the
    // end.
    constexpr int AHEAD = 64 * 1024;
    // In the second sequence, a seek to 60000 after a 1-byte read stays inside the buffer from 0,
    // with 5536 ahead, and 59000 back from 60010 lands at 1010. A seek to 10 after reading at
    // AHEAD leaves the buffer empty. The read at 100000 buffers through the end of the file, so
    // SeekEnd -10 leaves 10 ahead, and the following 20-byte read gets only those 10.
    const std::vector<AheadSequence> sequences = {
        {"SmallReadsAreServedFromTheReadAhead",
         {{S::Read, 2048},
          {S::ExpectAhead, AHEAD - 2048},
          {S::Read, 4},
          {S::ExpectAhead, AHEAD - 2052},
          {S::Seek, 65000},
          {S::Read, 2048}, // 536 bytes left, then the next buffer
          {S::ExpectAhead, 2 * AHEAD - 67048},
          {S::Read, 70000}, // the buffer's rest, then the end of the file read ahead
          {S::ExpectAhead, FILE_SIZE - 67048 - 70000},
          {S::Seek, 0},
          {S::Read, 70000}, // too large for it: straight from the file
          {S::ExpectAhead, 0}}},
        {"SeeksInsideAndOutsideTheReadAhead",
         {{S::Read, 1},
          {S::Seek, 60000},
          {S::ExpectAhead, AHEAD - 60000},
          {S::Read, 10},
          {S::SeekCurrent, -59000},
          {S::ExpectAhead, AHEAD - 1010},
          {S::Read, 4},
          {S::Seek, AHEAD}, // just behind it: empty, the descriptor stands there already
          {S::ExpectAhead, 0},
          {S::Read, 8},
          {S::Seek, 10},
          {S::ExpectAhead, 0},
          {S::Read, 8},
          {S::Seek, 100000},
          {S::Read, 1},
          {S::SeekEnd, -10},
          {S::ExpectAhead, 10},
          {S::Read, 20},
          {S::SeekCurrent, -150000},
          {S::Read, 3}}},
        {"ChangeInPlaceByAnotherHandleIsSeen",
         {{S::Read, 2048},
          {S::Seek, 5},
          {S::OtherWrite, 10, 4},
          {S::Read, 20},
          {S::OtherWrite, 3, 3000},
          {S::Seek, 2990},
          {S::Read, 20}}},
        {"GrowthByAnotherHandleIsSeen",
         {{S::Seek, FILE_SIZE - 1000},
          {S::Read, 2048},
          {S::Read, 1},
          {S::OtherWrite, 500, FILE_SIZE},
          {S::Read, 100},
          {S::Seek, FILE_SIZE - 10},
          {S::Read, 2048}}},
        {"ShrinkingByAnotherHandleIsSeen",
         {{S::Read, 2048},
          {S::OtherResize, 3000},
          {S::Read, 2048},
          {S::Read, 1},
          {S::Seek, 2500},
          {S::Read, 10},
          {S::OtherResize, 2000},
          {S::Seek, 100},
          {S::Read, 2048},
          {S::Read, 1}}},
        {"TimestampPutBackAfterAChangeIsSeen",
         {{S::Read, 16}, {S::OtherWrite, 8, 20}, {S::DateBack, 0}, {S::Read, 16}}},
        {"WriteThroughTheSameHandle",
         {{S::Read, 100},
          {S::Write, 50},
          {S::ExpectAhead, 0},
          {S::Read, 10},
          {S::Seek, 90},
          {S::Read, 70},
          {S::Seek, FILE_SIZE - 5},
          {S::Write, 10},
          {S::Seek, FILE_SIZE - 20},
          {S::Read, 2048}}},
        {"ReadsAtTheEnd",
         {{S::Seek, FILE_SIZE},
          {S::Read, 10},
          {S::Read, 0},
          {S::Seek, FILE_SIZE - 10},
          {S::Read, 2048},
          {S::ExpectAhead, 0},
          {S::Read, 1},
          {S::Seek, FILE_SIZE + 100},
          {S::Read, 4}}},
        {"ReadWriteHandleIsNotReadAhead",
         {{S::Read, 2048},
          {S::ExpectAhead, 0},
          {S::OtherWrite, 4, 2048},
          {S::Read, 8},
          {S::ExpectAhead, 0}},
         GENERIC_READ | GENERIC_WRITE},
        // The other handle's open for writing breaks the lease before it writes.
        {"ReadOnlyHandleReadsAheadUnderLease",
         {{S::Read, 2048},
          {S::ExpectAhead, AHEAD - 2048},
          {S::OtherWrite, 4, 2048},
          {S::Read, 8},
          {S::Read, 2048},
          {S::OtherResize, 5000},
          {S::Read, 2048}},
         GENERIC_READ},
    };
    // A failed step ends its own sequence only.
    const auto run = [this](const AheadSequence& sequence, DWORD access)
    {
        SetUp(); // every sequence starts from the fixture's file
        // Every sequence opens the fixture's file anew with the access it runs under.
        HANDLE file = openFile(path, access, OPEN_EXISTING);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // The position the handle should be at, as the model tracks it.
        std::int64_t at = 0;
        std::uint8_t stamp = 0xA0; // the bytes of each change differ from the last
        for (std::size_t i = 0; i < sequence.steps.size(); ++i)
        {
            const AheadStep& step = sequence.steps[i];
            SCOPED_TRACE(testing::Message()
                         << sequence.name
                         << (access & GENERIC_WRITE ? ", read-write" : ", read-only") << ", step "
                         << i);
            // The model's size before this step, which each case treats as the file's size at that
            // moment.
            const auto size = static_cast<std::int64_t>(content.size());
            switch (step.op)
            {
            case S::Read:
            {
                // count starts at 12345, so a call that leaves it unset fails the check.
                std::vector<std::uint8_t> got(static_cast<std::size_t>(step.value) + 1, 0xEE);
                DWORD count = 12345;
                ASSERT_TRUE(
                    ReadFile(file, got.data(), static_cast<DWORD>(step.value), &count, nullptr));
                // A read gets what is asked, cut at the end of the file and never below 0. At
                // FILE_SIZE + 100, a 4-byte read gives max(0, min(4, -100)) = 0.
                const std::int64_t expected =
                    std::max<std::int64_t>(0, std::min<std::int64_t>(step.value, size - at));
                ASSERT_EQ(count, static_cast<DWORD>(expected));
                for (std::int64_t k = 0; k < expected; ++k)
                    ASSERT_EQ(got[static_cast<std::size_t>(k)],
                              content[static_cast<std::size_t>(at + k)])
                        << "byte " << at + k;
                at += expected;
                break;
            }
            case S::Seek:
            case S::SeekCurrent:
            case S::SeekEnd:
            {
                const DWORD method = step.op == S::Seek          ? FILE_BEGIN
                                     : step.op == S::SeekCurrent ? FILE_CURRENT
                                                                 : FILE_END;
                // The model moves from 0, from the end or from the current position. In the second
                // sequence, 150000 back from 150000 comes to 0.
                const std::int64_t base = step.op == S::Seek      ? 0
                                          : step.op == S::SeekEnd ? size
                                                                  : at;
                at = base + step.value;
                // The returned position is compared as a DWORD, that is, the low 32 bits of at.
                ASSERT_EQ(SetFilePointer(file, step.value, nullptr, method),
                          static_cast<DWORD>(at));
                break;
            }
            case S::Write:
            {
                const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(step.value),
                                                      stamp++);
                DWORD count = 0;
                ASSERT_TRUE(
                    WriteFile(file, bytes.data(), static_cast<DWORD>(step.value), &count, nullptr));
                ASSERT_EQ(count, static_cast<DWORD>(step.value));
                // Writing past the model's end grows it first, with zero bytes, so the copy stays
                // inside the vector.
                if (at + step.value > size)
                    content.resize(static_cast<std::size_t>(at + step.value));
                std::copy(bytes.begin(), bytes.end(), content.begin() + at);
                at += step.value;
                break;
            }
            case S::OtherWrite:
            {
                const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(step.value),
                                                      stamp++);
                // Another handle on the same path writes at step.at, and the handle under test is
                // not told.
                ASSERT_TRUE(writeThroughOtherHandle(path, step.at, bytes));
                if (step.at + step.value > size)
                    content.resize(static_cast<std::size_t>(step.at + step.value));
                std::copy(bytes.begin(), bytes.end(), content.begin() + step.at);
                break;
            }
            case S::OtherResize:
                // truncate either cuts the file or fills it with zeros up to value, and resize
                // does the same to the model.
                ASSERT_EQ(::truncate(path.c_str(), step.value), 0);
                content.resize(static_cast<std::size_t>(step.value));
                break;
            case S::DateBack:
                dateBack();
                break;
            case S::ExpectAhead:
                // A read-write handle never reads ahead, so only read-only runs expect value.
                EXPECT_EQ(readAheadOf(file), access & GENERIC_WRITE ? 0 : step.value);
                break;
            }
            // After every step, the handle's position and size must match the model, so a stale
            // buffer or size shows at once.
            EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), static_cast<DWORD>(at));
            EXPECT_EQ(GetFileSize(file, nullptr), static_cast<DWORD>(content.size()));
        }
        ASSERT_TRUE(CloseHandle(file));
        // A closed handle has no read-ahead to report and gives -1.
        EXPECT_EQ(readAheadOf(file), -1);
        // What the file holds in the end is what the model says.
        EXPECT_EQ(readWholeFile(path), content) << sequence.name;
    };
    // A read-write handle cannot hold a read lease: the same answers without read-ahead.
    for (const AheadSequence& sequence : sequences)
    {
        if (sequence.access != 0)
        {
            run(sequence, sequence.access);
            continue;
        }
        run(sequence, GENERIC_READ | GENERIC_WRITE);
        // Sequences with Write cannot run read-only, since the handle would refuse the writes; the
        // rest run both ways.
        const bool writes = std::any_of(sequence.steps.begin(), sequence.steps.end(),
                                        [](const AheadStep& step) { return step.op == S::Write; });
        if (!writes)
            run(sequence, GENERIC_READ);
    }
}

// Several errno values share one code, and 0 gives NO_ERROR. SetLastError stores any value, here
// one from no table, for GetLastError to give back.
TEST(LastError, MappedFromErrno)
{
    struct Case
    {
        int error;
        DWORD code;
    };
    const Case cases[] = {
        {0, NO_ERROR},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EROFS, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EBADF, ERROR_INVALID_HANDLE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {ETXTBSY, ERROR_SHARING_VIOLATION},
        {EEXIST, ERROR_FILE_EXISTS},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EIO, ERROR_IO_DEVICE},
        {EXDEV, ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32ErrorFromErrno(c.error), c.code) << c.error;
    SetLastError(1234);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(CurrentDirectory, AnswersLengthOrSizeNeeded)
{
    // The TempDir is the current folder while it lives. A buffer that is too small, or none at
    // all, gets the size needed with its terminator and stays untouched. A large enough buffer
    // gets the path, and the call answers its length without terminator.
    TempDir dir;
    const std::string cwd = dir.path();
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), cwd.size() + 1);
    EXPECT_EQ(small[0], 'x');
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), cwd.size() + 1);
    std::string buffer(cwd.size() + 1, '\0');
    EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data()), cwd.size());
    EXPECT_EQ(std::string(buffer.c_str()), cwd);
}

TEST(MessageBox, HookAnswersAndSeesTheBox)
{
    // The recorder answers with IDYES here and keeps the text, caption and type of each box shown.
    BoxRecorder boxes(IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Save?", "Quorvel", MB_YESNO | MB_ICONQUESTION), IDYES);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Save?");
    EXPECT_EQ(boxes.boxes[0].caption, "Quorvel");
    EXPECT_EQ(boxes.boxes[0].type, MB_YESNO | MB_ICONQUESTION);
}

// The one table every host answers from: the buttons, what Enter gives at first (the default
// button) and what Escape or the close box gives; without a host the box is dismissed.
TEST(MessageBox, ButtonsEnterAndEscapeAnswersOfEveryType)
{
    struct Case
    {
        UINT type;
        std::vector<int> buttons;
        int enter;
        int escape; // 0: Escape does not close the box
        // In every row the hostless answer is the Escape answer, or the Enter answer where Escape
        // does not close the box.
        int hostless;
    };
    const Case cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, 0, IDABORT},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL, IDCANCEL},
        {MB_YESNO, {IDYES, IDNO}, IDYES, 0, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, 0, IDNO},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL, IDCANCEL},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL, IDCANCEL, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3,
         {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
         IDCONTINUE,
         IDCANCEL,
         IDCANCEL},
        // A default button the box does not have: the first, as the platform takes it.
        {MB_OK | MB_DEFBUTTON3, {IDOK}, IDOK, IDOK, IDOK},
    };
    // With no default answer set, a box without a host gives its hostless answer.
    setMessageBoxDefault(0);
    for (const Case& c : cases)
    {
        const MessageBoxButtons& box = messageBoxButtons(c.type);
        std::vector<int> buttons;
        for (int i = 0; i < box.count; ++i)
            buttons.push_back(box.buttons[i].answer);
        EXPECT_EQ(buttons, c.buttons) << c.type;
        EXPECT_EQ(messageBoxEnterAnswer(c.type), c.enter) << c.type;
        EXPECT_EQ(box.escapeAnswer, c.escape) << c.type;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type | MB_ICONERROR), c.hostless)
            << c.type;
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(shown, HasSubstr("caption\ntext\n")) << c.type;
    }
    // A default that is set answers for the box and is reported by number. It is reset to 0
    // afterwards so later tests see no default.
    setMessageBoxDefault(IDRETRY);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_RETRYCANCEL), IDRETRY);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[Retry/Cancel] answered 4"));
    setMessageBoxDefault(0);
}

TEST(Process, DebugBreakWithoutDebuggerReturns)
{
    // With no debugger attached, the call returns and the test goes on.
    DebugBreak();
    SUCCEED();
}

// Registered in the child below; its line must never reach stderr.
void announceExitHandler()
{
    std::fputs("exit handler ran\n", stderr);
}

TEST(ProcessDeathTest, ExitProcessFlushesOutputAndSkipsExitHandlers)
{
    // The fast style forks this process and runs the block in the child, so out names the same
    // file for both processes.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    const std::string out = dir.file("stdout.txt");
    // Exit code 3 with no handler line shows that ExitProcess ends the process without running
    // atexit handlers. The file holding "pending" shows that stdout was flushed anyway.
    EXPECT_EXIT(
        {
            std::atexit(announceExitHandler);
            if (!std::freopen(out.c_str(), "w", stdout))
                std::abort();
            std::fputs("pending", stdout); // still in the buffer when the process ends
            ExitProcess(3);
        },
        ::testing::ExitedWithCode(3), ::testing::Not(HasSubstr("exit handler ran")));
    const std::vector<std::uint8_t> written = readWholeFile(out);
    EXPECT_EQ(std::string(written.begin(), written.end()), "pending");
}

} // namespace
