// The buffered read stream: read and seek sequences over a generated 3000-byte file.
#include "filrstrm.h"

#include "assertlog.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "otherhandle.h"
#include "tempdir.h"
#include "win32.h"
#include "winpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Every sequence below is checked against this size: a read that would pass it gets only the bytes
// up to it and ends in STREAM_EOS.
constexpr int FILE_SIZE = 3000;

// Differs between any two positions of the file that lie 2048 bytes apart.
std::uint8_t patternByte(int i)
{
    // The cast keeps the low eight bits. Example: 1500*31 + (1500 >> 8) = 46505, and 46505 mod 256
    // = 169.
    return static_cast<std::uint8_t>(i * 31 + (i >> 8));
}

// Builds the file content byte by byte from patternByte, so any position's expected byte can be
// recomputed without keeping the vector.
std::vector<std::uint8_t> pattern(int size)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        bytes[static_cast<std::size_t>(i)] = patternByte(i);
    return bytes;
}

class FileRStreamTest : public ::testing::Test
{
protected:
    // Every test starts with a fresh log and throwing fatal assertions, and the read tests get the
    // 3000-byte pattern file written before any stream is opened.
    void SetUp() override
    {
        AssertLog::initialize(); // the log goes into the test's folder
        AssertLog::setThrowOnFatal(true);
        path = dir.file("pattern.bin");
        // ASSERT_TRUE inside SetUp stops the test before its body runs if the file could not be
        // written.
        ASSERT_TRUE(ByteBuilder().bytes(pattern(FILE_SIZE)).writeTo(path));
    }

    // The folder is removed with the fixture, so each test writes pattern.bin afresh.
    TempDir dir;
    std::string path;
};

// One step of a sequence: a read of `value` bytes or a seek to `value`.
struct Step
{
    enum Op
    {
        Read,
        Seek
    } op;
    int value;
    // The value read or setPosition must return.
    bool ok;
    // The status expected after the step.
    int status;
    int position; // after the step; -1: not checked
};

struct Sequence
{
    const char* name;
    std::vector<Step> steps;
};

// Reads must bring the pattern bytes from the position before the step, as many as the file has.
void runSequence(FileRStream& stream, const Sequence& sequence)
{
    // This is only the test's model of the position. A failed seek leaves it unchanged, and a read
    // advances it by the bytes the file can still give.
    int at = 0; // where the stream is expected to be
    for (std::size_t i = 0; i < sequence.steps.size(); ++i)
    {
        const Step& step = sequence.steps[i];
        SCOPED_TRACE(testing::Message() << sequence.name << ", step " << i);
        if (step.op == Step::Seek)
        {
            EXPECT_EQ(stream.setPosition(step.value), step.ok);
            if (step.ok)
            {
                at = step.value;
            }
        }
        else
        {
            // Taken before the read, because the read itself may move the status to STREAM_EOS.
            // Reads of zero or negative size, and any read in a non-OK status, are expected to
            // deliver nothing.
            const bool readable = stream.getStatus() == STREAM_OK && step.value > 0;
            // At least one byte, so data() is a usable pointer even for sizes 0 and -1. The 0xEE
            // fill makes bytes that never arrived visible.
            std::vector<std::uint8_t> got(static_cast<std::size_t>(std::max(step.value, 1)), 0xEE);
            EXPECT_EQ(stream.read(step.value, got.data()), step.ok);
            if (readable)
            {
                // Clamped at both ends. Example: at 2990 a read of 20 gets 10. After a seek to
                // 5000, FILE_SIZE - at is -2000, so 0 bytes are expected.
                const int arrived = std::max(0, std::min(step.value, FILE_SIZE - at));
                for (int k = 0; k < arrived; ++k)
                    ASSERT_EQ(got[static_cast<std::size_t>(k)], patternByte(at + k))
                        << "byte " << k;
                // The model advances even when the read returns false, matching the EOS steps
                // whose position lands on FILE_SIZE.
                at += arrived;
            }
        }
        EXPECT_EQ(stream.getStatus(), step.status);
        if (step.position >= 0)
        {
            EXPECT_EQ(stream.getPosition(), step.position);
        }
    }
}

TEST_F(FileRStreamTest, ReadAndSeekSequences)
{
    using S = Step;
    // Worked numbers for one case: LargeReadGoesDirectThenSmallReadRefills reaches 1500, 1501 and
    // 2524. Its last read of 1024 then finds only 476 bytes before 3000 and ends at STREAM_EOS
    // with position 3000. NegativeReadSizeIsAnError keeps position 8, and the IO_ERROR it sets
    // then refuses the seek back to 0.
    const std::vector<Sequence> sequences = {
        {"ZeroByteReadOnOkStreamMovesNothing", {{S::Read, 0, true, STREAM_OK, 0}}},
        {"ReadExactlyToEndThenOneMore",
         {{S::Read, FILE_SIZE, true, STREAM_OK, FILE_SIZE},
          {S::Read, 1, false, STREAM_EOS, FILE_SIZE}}},
        {"SmallReadsToEndThenOneMore",
         {{S::Seek, 2990, true, STREAM_OK, 2990},
          {S::Read, 10, true, STREAM_OK, FILE_SIZE},
          {S::Read, 1, false, STREAM_EOS, FILE_SIZE}}},
        {"ZeroByteReadAfterEndOfStreamFails",
         {{S::Read, FILE_SIZE, true, STREAM_OK, FILE_SIZE},
          {S::Read, 1, false, STREAM_EOS, -1},
          {S::Read, 0, false, STREAM_EOS, -1}}},
        {"FourByteReadAcrossWindowEnd",
         {{S::Read, 1, true, STREAM_OK, 1},
          {S::Seek, 2046, true, STREAM_OK, 2046},
          {S::Read, 4, true, STREAM_OK, 2050},
          {S::Read, 2, true, STREAM_OK, 2052}}},
        {"LastByteOfWindowThenRefill",
         {{S::Read, 1, true, STREAM_OK, 1},
          {S::Seek, 2047, true, STREAM_OK, 2047},
          {S::Read, 1, true, STREAM_OK, 2048},
          {S::Read, 1, true, STREAM_OK, 2049},
          {S::Seek, 2100, true, STREAM_OK, 2100},
          {S::Read, 3, true, STREAM_OK, 2103}}},
        {"SeekBackIntoWindow",
         {{S::Read, 500, true, STREAM_OK, 500},
          {S::Seek, 10, true, STREAM_OK, 10},
          {S::Read, 4, true, STREAM_OK, 14}}},
        {"ResetAfterEndOfStream",
         {{S::Read, FILE_SIZE, true, STREAM_OK, FILE_SIZE},
          {S::Read, 1, false, STREAM_EOS, -1},
          {S::Seek, 0, true, STREAM_OK, 0},
          {S::Read, 16, true, STREAM_OK, 16}}},
        {"LargeReadGoesDirectThenSmallReadRefills",
         {{S::Read, 1500, true, STREAM_OK, 1500},
          {S::Read, 1, true, STREAM_OK, 1501},
          {S::Read, 1023, true, STREAM_OK, 2524},
          {S::Read, 1024, false, STREAM_EOS, FILE_SIZE}}},
        // A short direct read once left the window valid behind a file pointer that had moved
        // on; seeking back into that window then read the rest from the wrong place.
        {"SeekIntoWindowAfterShortDirectRead",
         {{S::Read, 1, true, STREAM_OK, 1},
          {S::Seek, 2040, true, STREAM_OK, 2040},
          {S::Read, 1000, false, STREAM_EOS, FILE_SIZE},
          {S::Seek, 2000, true, STREAM_OK, 2000},
          {S::Read, 100, true, STREAM_OK, 2100}}},
        {"ShortReadKeepsArrivedBytes",
         {{S::Seek, 2990, true, STREAM_OK, 2990}, {S::Read, 20, false, STREAM_EOS, FILE_SIZE}}},
        {"SeekPastEndThenRead",
         {{S::Seek, 5000, true, STREAM_OK, 5000}, {S::Read, 1, false, STREAM_EOS, -1}}},
        {"NegativeSeekFails",
         {{S::Seek, -1, false, STREAM_IO_ERROR, -1}, {S::Read, 0, false, STREAM_IO_ERROR, -1}}},
        {"NegativeReadSizeIsAnError",
         {{S::Read, 8, true, STREAM_OK, 8},
          {S::Read, -1, false, STREAM_IO_ERROR, 8},
          {S::Seek, 0, false, STREAM_IO_ERROR, -1}}},
    };
    for (const Sequence& sequence : sequences)
    {
        // A fresh stream per sequence, so no status, window or position carries over from the
        // previous one.
        FileRStream stream(path.c_str());
        ASSERT_EQ(stream.getStatus(), STREAM_OK);
        runSequence(stream, sequence);
    }
}

// The typed reads take a field the window holds without a call and hand every other read to
// the stream's read: their answers, the value they leave and the count of the last system read
// stay those of read at the window's end, at the end of the file and in a status that refuses.
TEST_F(FileRStreamTest, TypedReadsAnswerAsReadAtEveryEdge)
{
    // The same shape as the file-level Step, plus a readByte with a null target, a forced status,
    // and the expected lastCount.
    struct Step
    {
        enum Op
        {
            Byte,      // readByte into a marked value
            NullByte,  // readByte with no value
            Int32,     // readInt32 into a marked value
            Seek,      // to value
            SetStatus, // value
        } op;
        int value;
        bool ok;
        int status;
        int position;
        // Expected value of stream.lastCount, the count the last system read returned, checked
        // after every step, including steps that make no read.
        int lastCount;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    using S = Step;
    // In Int32AcrossWindowEnd the window ends at 2048. From 2045 it holds only three of the four
    // bytes, and the expected lastCount of 1 comes from the read that fetched the rest. In
    // LastBytesOfFileThenEnd the int32 at 2998 gets two bytes and still fails with EOS.
    const std::vector<Case> cases = {
        {"LastByteOfWindowThenRefill",
         {{S::Byte, 0, true, STREAM_OK, 1, 2048},
          {S::Seek, 2046, true, STREAM_OK, 2046, 2048},
          {S::Byte, 0, true, STREAM_OK, 2047, 2048},
          {S::Byte, 0, true, STREAM_OK, 2048, 2048},
          {S::Byte, 0, true, STREAM_OK, 2049, FILE_SIZE - 2048}}},
        {"Int32EndsAtWindowEnd",
         {{S::Int32, 0, true, STREAM_OK, 4, 2048},
          {S::Seek, 2044, true, STREAM_OK, 2044, 2048},
          {S::Int32, 0, true, STREAM_OK, 2048, 2048},
          {S::Int32, 0, true, STREAM_OK, 2052, FILE_SIZE - 2048}}},
        {"Int32AcrossWindowEnd",
         {{S::Int32, 0, true, STREAM_OK, 4, 2048},
          {S::Seek, 2045, true, STREAM_OK, 2045, 2048},
          {S::Int32, 0, true, STREAM_OK, 2049, 1},
          {S::Int32, 0, true, STREAM_OK, 2053, FILE_SIZE - 2049}}},
        {"LastBytesOfFileThenEnd",
         {{S::Seek, FILE_SIZE - 2, true, STREAM_OK, FILE_SIZE - 2, 0},
          {S::Byte, 0, true, STREAM_OK, FILE_SIZE - 1, 2},
          {S::Byte, 0, true, STREAM_OK, FILE_SIZE, 2},
          {S::Byte, 0, false, STREAM_EOS, FILE_SIZE, 0},
          {S::Byte, 0, false, STREAM_EOS, FILE_SIZE, 0},
          {S::Seek, FILE_SIZE - 2, true, STREAM_OK, FILE_SIZE - 2, 0},
          {S::Int32, 0, false, STREAM_EOS, FILE_SIZE, 0},
          {S::Int32, 0, false, STREAM_EOS, FILE_SIZE, 0},
          {S::Seek, 0, true, STREAM_OK, 0, 0},
          {S::Byte, 0, true, STREAM_OK, 1, 2048}}},
        {"StatusRefusesInsideWindow",
         {{S::Byte, 0, true, STREAM_OK, 1, 2048},
          {S::SetStatus, STREAM_IO_ERROR, true, STREAM_IO_ERROR, 1, 2048},
          {S::Byte, 0, false, STREAM_IO_ERROR, 1, 2048},
          {S::Int32, 0, false, STREAM_IO_ERROR, 1, 2048},
          {S::SetStatus, STREAM_EOS, true, STREAM_EOS, 1, 2048},
          {S::Byte, 0, false, STREAM_EOS, 1, 2048},
          {S::Int32, 0, false, STREAM_EOS, 1, 2048},
          {S::Seek, 2, true, STREAM_OK, 2, 2048},
          {S::Byte, 0, true, STREAM_OK, 3, 2048}}},
        {"NoValueInsideWindowIsAnError",
         {{S::Byte, 0, true, STREAM_OK, 1, 2048},
          {S::NullByte, 0, false, STREAM_IO_ERROR, 1, 2048}}},
        {"NoValueOnEmptyWindowIsAnError", {{S::NullByte, 0, false, STREAM_IO_ERROR, 0, 0}}},
    };
    // Markers set before each typed read, so a read that refuses can be seen to leave its target
    // untouched.
    constexpr std::uint8_t BYTE_MARKER = 0x5A;
    constexpr std::uint32_t INT32_MARKER = 0xCAFEF00D;
    for (const Case& c : cases)
    {
        FileRStream stream(path.c_str());
        ASSERT_EQ(stream.getStatus(), STREAM_OK);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            SCOPED_TRACE(testing::Message() << c.name << ", step " << i);
            // Recorded before the step, because readByte and readInt32 advance the position and
            // the expected value is computed from where the read began.
            const int before = stream.getPosition();
            // Captured before the call: a status that already refuses must leave the value at its
            // marker and move no byte, whatever the read then reports.
            const bool refused = stream.getStatus() != STREAM_OK;
            switch (step.op)
            {
            case S::Byte:
            {
                std::uint8_t value = BYTE_MARKER;
                EXPECT_EQ(stream.readByte(&value), step.ok);
                // On success the byte must be the pattern at the old position; on failure the
                // marker must survive.
                EXPECT_EQ(value, step.ok ? patternByte(before) : BYTE_MARKER);
                break;
            }
            case S::NullByte:
                EXPECT_EQ(stream.readByte(nullptr), step.ok);
                break;
            case S::Int32:
            {
                // The bytes that arrived, little-endian, the rest 0; a refused read moves none.
                std::uint32_t expected = refused ? INT32_MARKER : 0;
                // The byte count comes from the expected position change. Example: at 2998 the
                // step expects 3000, so two bytes fill the low 16 bits and the upper bytes stay 0.
                for (int k = 0; !refused && k < step.position - before; ++k)
                    expected |= static_cast<std::uint32_t>(patternByte(before + k)) << (8 * k);
                std::uint32_t value = INT32_MARKER;
                EXPECT_EQ(stream.readInt32(&value), step.ok);
                EXPECT_EQ(value, expected);
                break;
            }
            case S::Seek:
                EXPECT_EQ(stream.setPosition(step.value), step.ok);
                break;
            case S::SetStatus:
                // Writes the status field directly, so the refusal is tested while the window
                // still holds the bytes at the current position.
                stream.status = step.value;
                break;
            }
            EXPECT_EQ(stream.getStatus(), step.status);
            EXPECT_EQ(stream.getPosition(), step.position);
            // Equal lastCount across steps that stay inside the window shows that those steps made
            // no system read.
            EXPECT_EQ(stream.lastCount, step.lastCount);
        }
    }
}

// The window over a file whose handle reads ahead: the stream's answers, the
// count of the last system read among them, stay those of the file at every boundary, also
// when another handle grows or cuts the file between reads.
TEST_F(FileRStreamTest, AnswersAtEveryBoundaryOverReadAhead)
{
    // Larger than the read-ahead end, so the cases can cross both the 2048-byte window end and the
    // 65536 boundary inside one file.
    constexpr int BIG = 70000; // the handle's read-ahead ends at 65536
    struct Step
    {
        enum Op
        {
            Read,        // value bytes
            Seek,        // to value
            OtherWrite,  // value bytes at `at` through another handle
            OtherResize, // the file cut or grown to value bytes
        } op;
        int value;
        // Offset of an OtherWrite; unused by the other ops.
        int at;
        bool ok;
        int status;
        int position;
        int lastCount;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    using S = Step;
    // In FileCutAndGrownBetweenReads the cut to 2500 leaves the stream at 3000, so the next read
    // gets nothing (lastCount 0, STREAM_EOS). A read from 2000 then finds 500 bytes, and the later
    // write of 1000 bytes at 2500 grows the file to 3500 for the next refill.
    const std::vector<Case> cases = {
        {"WindowAndReadAheadBoundaries",
         {{S::Read, 1, 0, true, STREAM_OK, 1, 2048},
          {S::Seek, 2047, 0, true, STREAM_OK, 2047, 2048},
          {S::Read, 1, 0, true, STREAM_OK, 2048, 2048},
          {S::Read, 1, 0, true, STREAM_OK, 2049, 2048},
          {S::Seek, 65535, 0, true, STREAM_OK, 65535, 2048},
          {S::Read, 4, 0, true, STREAM_OK, 65539, 2048},
          {S::Seek, 69990, 0, true, STREAM_OK, 69990, 2048},
          {S::Read, 4, 0, true, STREAM_OK, 69994, 10},
          {S::Read, 10, 0, false, STREAM_EOS, BIG, 0},
          {S::Read, 1, 0, false, STREAM_EOS, BIG, 0},
          {S::Seek, 0, 0, true, STREAM_OK, 0, 0},
          {S::Read, 1024, 0, true, STREAM_OK, 1024, 1024},
          {S::Read, 1023, 0, true, STREAM_OK, 2047, 2048},
          {S::Read, 4, 0, true, STREAM_OK, 2051, 2048}}},
        {"FileCutAndGrownBetweenReads",
         {{S::Read, 1, 0, true, STREAM_OK, 1, 2048},
          {S::Seek, 3000, 0, true, STREAM_OK, 3000, 2048},
          {S::OtherResize, 2500, 0, true, STREAM_OK, 3000, 2048},
          {S::Read, 1, 0, false, STREAM_EOS, 3000, 0},
          {S::Seek, 2000, 0, true, STREAM_OK, 2000, 0},
          {S::Read, 4, 0, true, STREAM_OK, 2004, 500},
          {S::OtherWrite, 1000, 2500, true, STREAM_OK, 2004, 500},
          {S::Read, 600, 0, true, STREAM_OK, 2604, 104},
          {S::Read, 4, 0, true, STREAM_OK, 2608, 896},
          {S::OtherWrite, 8, 2610, true, STREAM_OK, 2608, 896},
          {S::Seek, 2700, 0, true, STREAM_OK, 2700, 896},
          {S::Seek, 2500, 0, true, STREAM_OK, 2500, 896},
          {S::OtherResize, 2550, 0, true, STREAM_OK, 2500, 896},
          {S::Seek, 2540, 0, true, STREAM_OK, 2540, 896},
          {S::Seek, 4000, 0, true, STREAM_OK, 4000, 896},
          {S::Seek, 2540, 0, true, STREAM_OK, 2540, 896},
          {S::Read, 20, 0, false, STREAM_EOS, 2550, 0}}},
    };
    // The window keeps the bytes it read, as it always did: only what the handle reads is
    // checked against the file's state at that read.
    for (const Case& c : cases)
    {
        // The test's copy of what the file holds now. OtherWrite and OtherResize update it
        // alongside the file, so reads are compared with current content.
        std::vector<std::uint8_t> content = pattern(BIG);
        std::vector<std::uint8_t> window; // the file as the stream's last refill saw it
        const std::string big = dir.file("big.bin");
        // A separate big.bin per case, rewritten from the full pattern, so the previous case's
        // cuts and writes do not carry over.
        ASSERT_TRUE(ByteBuilder().bytes(content).writeTo(big));
        FileRStream stream(big.c_str());
        ASSERT_EQ(stream.getStatus(), STREAM_OK);
        // Starting fill value for other-handle writes; each write uses the next value, so bytes
        // from different writes differ.
        std::uint8_t stamp = 0xA0;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            SCOPED_TRACE(testing::Message() << c.name << ", step " << i);
            const int before = stream.getPosition();
            switch (step.op)
            {
            case S::Read:
            {
                std::vector<std::uint8_t> got(static_cast<std::size_t>(step.value), 0xEE);
                EXPECT_EQ(stream.read(step.value, got.data()), step.ok);
                // Derived from the expected position. Example: a read of 10 at 69994 expects
                // 70000, so 6 bytes are compared and the other 4 stay 0xEE unchecked.
                const int arrived = step.position - before;
                for (int k = 0; k < arrived; ++k)
                    ASSERT_EQ(got[static_cast<std::size_t>(k)],
                              content[static_cast<std::size_t>(before + k)])
                        << "byte " << before + k;
                break;
            }
            case S::Seek:
                EXPECT_EQ(stream.setPosition(step.value), step.ok);
                break;
            case S::OtherWrite:
            {
                const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(step.value),
                                                      stamp++);
                ASSERT_TRUE(writeThroughOtherHandle(big, step.at, bytes));
                // A write past the end grows the model first. Example: after the cut to 2500, 1000
                // bytes at 2500 make it 3500 long before the copy.
                if (step.at + step.value > static_cast<int>(content.size()))
                    content.resize(static_cast<std::size_t>(step.at + step.value));
                std::copy(bytes.begin(), bytes.end(), content.begin() + step.at);
                break;
            }
            case S::OtherResize:
                // The cut goes through the path, not the stream's handle, so the stream learns of
                // it only through its own later reads.
                ASSERT_EQ(::truncate(big.c_str(), step.value), 0);
                content.resize(static_cast<std::size_t>(step.value));
                break;
            }
            EXPECT_EQ(stream.getStatus(), step.status);
            EXPECT_EQ(stream.getPosition(), step.position);
            EXPECT_EQ(stream.lastCount, step.lastCount);
        }
    }
}

TEST_F(FileRStreamTest, ZeroByteReadFailsInEveryOtherStatus)
{
    // A default-constructed stream starts STREAM_CLOSED, and even a read of zero bytes is refused
    // there.
    FileRStream closed;
    EXPECT_EQ(closed.getStatus(), STREAM_CLOSED);
    char byte = 0;
    EXPECT_FALSE(closed.read(0, &byte));

    FileRStream missing(dir.file("missing.bin").c_str());
    EXPECT_EQ(missing.getStatus(), STREAM_ACCESS_ERROR);
    EXPECT_FALSE(missing.read(0, &byte));

    // Each refusing status is forced on an open stream. Zero-byte and one-byte reads must both
    // fail and leave that status unchanged.
    for (int status : {STREAM_EOS, STREAM_IO_ERROR, STREAM_WRONG_DIRECTION})
    {
        FileRStream stream(path.c_str());
        stream.status = status;
        EXPECT_FALSE(stream.read(0, &byte)) << status;
        EXPECT_FALSE(stream.read(1, &byte)) << status;
        EXPECT_EQ(stream.getStatus(), status);
    }
}

// The stream borrows the handle, which is closed underneath it: any system call would fail.
TEST_F(FileRStreamTest, PositionInsideWindowIsReachedWithoutSystemCall)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Constructed from a handle rather than a path, so the stream borrows it.
    FileRStream stream(file);
    std::uint8_t bytes[4];
    // This first read fills the window; the earlier cases show it covers up to 2048, so 1500 to
    // 1503 lie inside it.
    ASSERT_TRUE(stream.read(1, bytes));
    // From here on, only the bytes already in the window can be served.
    ASSERT_TRUE(CloseHandle(file));

    EXPECT_TRUE(stream.setPosition(1500));
    EXPECT_EQ(stream.getPosition(), 1500);
    // Both the seek to 1500 and this read must succeed with the handle closed, so they are served
    // from the window alone.
    ASSERT_TRUE(stream.read(4, bytes));
    EXPECT_EQ(bytes[0], patternByte(1500));
    EXPECT_EQ(bytes[3], patternByte(1503));

    EXPECT_FALSE(stream.setPosition(2500)); // outside the window: the dead handle answers
    EXPECT_EQ(stream.getStatus(), STREAM_ACCESS_ERROR);
}

TEST_F(FileRStreamTest, MissingFileIsAnAccessError)
{
    FileRStream stream;
    // A failed open leaves the stream STREAM_ACCESS_ERROR with size 0, and the same object accepts
    // a later open.
    EXPECT_FALSE(stream.open(dir.file("missing.bin").c_str()));
    EXPECT_EQ(stream.getStatus(), STREAM_ACCESS_ERROR);
    EXPECT_EQ(stream.getSize(), 0);
    // The stream can be used again.
    EXPECT_TRUE(stream.open(path.c_str()));
    EXPECT_EQ(stream.getSize(), FILE_SIZE);
}

TEST_F(FileRStreamTest, FolderCannotBeOpened)
{
    // Opening the test's folder must give STREAM_ACCESS_ERROR.
    FileRStream stream(dir.path().c_str());
    EXPECT_EQ(stream.getStatus(), STREAM_ACCESS_ERROR);
}

TEST_F(FileRStreamTest, NameResolvesWithBackslashesAndAnyCase)
{
    // The file was written as pattern.bin; a backslash separator and upper case must still reach
    // it, as the 3000-byte size confirms.
    FileRStream stream((dir.path() + "\\PATTERN.BIN").c_str());
    EXPECT_EQ(stream.getStatus(), STREAM_OK);
    EXPECT_EQ(stream.getSize(), FILE_SIZE);
}

TEST_F(FileRStreamTest, SizeAnswersAtEndOfStreamAndIsZeroInErrors)
{
    FileRStream stream(path.c_str());
    std::vector<std::uint8_t> all(FILE_SIZE + 1);
    // Asks one byte more than the file holds, so all 3000 arrive and the status becomes
    // STREAM_EOS.
    EXPECT_FALSE(stream.read(FILE_SIZE + 1, all.data()));
    EXPECT_EQ(stream.getStatus(), STREAM_EOS);
    EXPECT_EQ(stream.getSize(), FILE_SIZE);
    // Forced directly. getSize answers 0 in an error status and after close, but still answers in
    // STREAM_EOS.
    stream.status = STREAM_IO_ERROR;
    EXPECT_EQ(stream.getSize(), 0);
    stream.close();
    EXPECT_EQ(stream.getSize(), 0);
}

TEST_F(FileRStreamTest, ClosingBorrowedHandleLeavesItOpen)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
        FileRStream stream(file);
        EXPECT_EQ(stream.getStatus(), STREAM_OK);
        // Closing a stream that borrowed its handle must only set STREAM_CLOSED; the block's end
        // then runs the destructor too.
        stream.close();
        EXPECT_EQ(stream.getStatus(), STREAM_CLOSED);
    }
    std::uint8_t byte = 0;
    DWORD got = 0;
    // A successful one-byte ReadFile proves the handle survived both close and destruction.
    EXPECT_TRUE(ReadFile(file, &byte, 1, &got, nullptr));
    EXPECT_EQ(got, 1u);
    EXPECT_TRUE(CloseHandle(file));
}

// The descriptor behind the stream's own handle, found through the file it names.
int descriptorOf(const std::string& path)
{
    // Stays -1 when no entry links to the path. If several do, the last one read wins.
    int found = -1;
    DIR* fds = opendir("/proc/self/fd");
    // Each entry of /proc/self/fd is a link to what that descriptor has open. The "." and ".."
    // entries fail readlink and are passed over.
    while (const dirent* entry = readdir(fds))
    {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink writes no terminator, so the returned length bounds the string built below; one
        // byte is kept spare in the buffer.
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        // An exact string match, so the path must be spelled the way the link shows it.
        if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == path)
            found = std::atoi(entry->d_name);
    }
    closedir(fds);
    return found;
}

// A close whose system call fails still gives the handle up: keeping it would close the
// descriptor again later, when it may belong to another file.
TEST_F(FileRStreamTest, FailedCloseGivesUpHandle)
{
    FileRStream stream(path.c_str());
    const int fd = descriptorOf(path);
    ASSERT_GE(fd, 0);
    // The descriptor is closed behind the stream's back, so the stream's own close then fails in
    // the system call and must report STREAM_IO_ERROR.
    ASSERT_EQ(::close(fd), 0);
    stream.close();
    EXPECT_EQ(stream.getStatus(), STREAM_IO_ERROR);

    const std::string other = dir.file("other.bin");
    ASSERT_TRUE(ByteBuilder().u8(7).writeTo(other));
    // Opened after the failed close, this file may receive the descriptor number just freed.
    HANDLE otherFile = CreateFileA(other.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(otherFile, INVALID_HANDLE_VALUE);
    // The second close must find no handle left and only set STREAM_CLOSED. Closing the old
    // descriptor again would hit otherFile.
    stream.close();
    EXPECT_EQ(stream.getStatus(), STREAM_CLOSED);
    EXPECT_TRUE(stream.open(path.c_str()));
    stream.close();
    std::uint8_t byte = 0;
    DWORD got = 0;
    // Reading the 7 back shows neither the repeated close nor the open and close of pattern.bin
    // touched otherFile's descriptor.
    EXPECT_TRUE(ReadFile(otherFile, &byte, 1, &got, nullptr));
    EXPECT_EQ(byte, 7);
    EXPECT_TRUE(CloseHandle(otherFile));
}

TEST_F(FileRStreamTest, DeleteThroughBaseClosesOwnedFile)
{
    // Held through the base pointer, so the delete reaches FileRStream's cleanup only if
    // StreamIO's destructor is virtual.
    StreamIO* stream = new FileRStream(path.c_str());
    ASSERT_GE(descriptorOf(path), 0);
    delete stream;
    // -1 means no descriptor still links to the file after the delete.
    EXPECT_EQ(descriptorOf(path), -1);
}

TEST_F(FileRStreamTest, WriteIsFatalAndWrongDirection)
{
    FileRStream stream(path.c_str());
    try
    {
        (void)stream.write(1, "x");
        FAIL() << "no fatal assertion";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(e.message, "FileRStream::write: Cannot write to read only stream.");
    }
    // With throwing off, the fatal assertion shows a box, which BoxRecorder records and answers
    // with IDRETRY. The write then returns false and sets STREAM_WRONG_DIRECTION.
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);
    EXPECT_FALSE(stream.write(1, "x"));
    EXPECT_EQ(stream.getStatus(), STREAM_WRONG_DIRECTION);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// The invalid handle's status must come from the call that produced the handle, not from
// the files the warning itself opens.
TEST_F(FileRStreamTest, BadHandleTakesStatusFromSystemErrorAndWarns)
{
    struct Case
    {
        DWORD error;
        int status;
    };
    // The first six errors map to STREAM_ACCESS_ERROR; the others, including NO_ERROR, map to
    // STREAM_IO_ERROR.
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, STREAM_ACCESS_ERROR},
        {ERROR_TOO_MANY_OPEN_FILES, STREAM_ACCESS_ERROR},
        {ERROR_INVALID_HANDLE, STREAM_ACCESS_ERROR},
        {ERROR_INVALID_ACCESS, STREAM_ACCESS_ERROR},
        {ERROR_SHARING_VIOLATION, STREAM_ACCESS_ERROR},
        {ERROR_HANDLE_DISK_FULL, STREAM_ACCESS_ERROR},
        {ERROR_PATH_NOT_FOUND, STREAM_IO_ERROR},
        {ERROR_ACCESS_DENIED, STREAM_IO_ERROR},
        {ERROR_DISK_FULL, STREAM_IO_ERROR},
        {NO_ERROR, STREAM_IO_ERROR},
    };
    for (const Case& c : cases)
    {
        // The error is set right before each handle is given, so the status must come from this
        // value and not from whatever the logging does afterwards.
        SetLastError(c.error);
        FileRStream stream(INVALID_HANDLE_VALUE);
        EXPECT_EQ(stream.getStatus(), c.status) << "error " << c.error;
        FileRStream later;
        SetLastError(c.error);
        later.setFile(INVALID_HANDLE_VALUE);
        EXPECT_EQ(later.getStatus(), c.status) << "error " << c.error;
    }
    // Both the constructor and setFile paths must have logged their warning line, framed by CRLF.
    const std::vector<std::uint8_t> log = readWholeFile(resolvePath(AssertLog::getLogPath()));
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("\r\n  FileRStream::FileRStream: Bad file Handle.\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n  FileRStream::setFile: Bad file Handle.\r\n"), std::string::npos);
}

} // namespace
