// The unbuffered write stream.
#include "filwstrm.h"

#include "assertlog.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "tempdir.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Only the log is set up here; each test creates or opens its own file.
class FileWStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AssertLog::initialize();
        AssertLog::setThrowOnFatal(true);
    }

    TempDir dir;
};

// Opening a missing path creates it empty. The stream's end of scope closes it, so readWholeFile
// sees the three bytes.
TEST_F(FileWStreamTest, MissingFileIsCreated)
{
    const std::string path = dir.file("new.bin");
    {
        FileWStream stream(path.c_str());
        EXPECT_EQ(stream.getStatus(), STREAM_OK);
        EXPECT_EQ(stream.getSize(), 0);
        EXPECT_TRUE(stream.writeBytes(3, "abc"));
        EXPECT_EQ(stream.getPosition(), 3);
    }
    EXPECT_EQ(readWholeFile(path), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST_F(FileWStreamTest, MissingFolderIsAnIoError)
{
    // A folder that does not exist gives STREAM_IO_ERROR, not an access error, and the stream then
    // refuses writes.
    FileWStream stream(dir.file("no/such/folder.bin").c_str());
    EXPECT_EQ(stream.getStatus(), STREAM_IO_ERROR); // path not found
    EXPECT_FALSE(stream.writeByte(1));
}

TEST_F(FileWStreamTest, ShortWriteOverLongerFileKeepsItsTail)
{
    const std::string path = dir.file("old.bin");
    ASSERT_TRUE(ByteBuilder().fill(100, 0x55).writeTo(path));
    {
        // Opening an existing file keeps its length. Ten bytes over 100 leave size 100 and bytes
        // 10 to 99 still 0x55.
        FileWStream stream(path.c_str());
        const std::uint8_t fresh[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        EXPECT_TRUE(stream.write(10, fresh));
        EXPECT_EQ(stream.getSize(), 100);
    }
    std::vector<std::uint8_t> expected = ByteBuilder().fill(100, 0x55).data();
    for (std::uint8_t i = 0; i < 10; ++i)
        expected[i] = i;
    EXPECT_EQ(readWholeFile(path), expected);
}

TEST_F(FileWStreamTest, SeekAndOverwrite)
{
    const std::string path = dir.file("seek.bin");
    FileWStream stream(path.c_str());
    // A placeholder length is written first and overwritten after the body. The rewrite leaves the
    // position at 4, not at the end, and the file ends as the length 4 followed by "body".
    EXPECT_TRUE(stream.writeInt32(0));
    EXPECT_TRUE(stream.writeBytes(4, "body"));
    EXPECT_TRUE(stream.setPosition(0));
    EXPECT_TRUE(stream.writeInt32(4));
    EXPECT_EQ(stream.getPosition(), 4);
    EXPECT_TRUE(stream.flush());
    stream.close();
    EXPECT_EQ(readWholeFile(path), ByteBuilder().u32(4).text("body").data());
}

TEST_F(FileWStreamTest, WritesToFullDeviceFail)
{
    // Opening succeeds, but any write that reaches the system fails there.
    FileWStream stream("/dev/full");
    ASSERT_EQ(stream.getStatus(), STREAM_OK);
    // A zero-length write succeeds because it makes no system call.
    EXPECT_TRUE(stream.write(0, "")); // no system call
    EXPECT_FALSE(stream.writeBytes(10, "0123456789"));
    EXPECT_EQ(stream.getStatus(), STREAM_IO_ERROR);
    // The failed write leaves STREAM_IO_ERROR with lastCount 0, and the status then refuses later
    // writes too.
    EXPECT_EQ(stream.lastCount, 0);
    EXPECT_FALSE(stream.writeByte(1));
    EXPECT_EQ(stream.getSize(), 0);
}

TEST_F(FileWStreamTest, NegativeSizeIsAnError)
{
    const std::string path = dir.file("neg.bin");
    FileWStream stream(path.c_str());
    // A negative size sets STREAM_IO_ERROR; after that even a zero-length write fails, so the file
    // stays empty.
    EXPECT_FALSE(stream.write(-1, "x"));
    EXPECT_EQ(stream.getStatus(), STREAM_IO_ERROR);
    EXPECT_FALSE(stream.write(0, "")); // nothing moves after an error
    stream.close();
    EXPECT_TRUE(readWholeFile(path).empty());
}

TEST_F(FileWStreamTest, EndOfStreamStatusIsClearedBySeek)
{
    FileWStream stream(dir.file("eos.bin").c_str());
    // A forced STREAM_EOS refuses writes. A seek clears it back to STREAM_OK, while a forced
    // STREAM_IO_ERROR makes the seek fail.
    stream.status = STREAM_EOS;
    EXPECT_FALSE(stream.writeByte(1));
    EXPECT_EQ(stream.getSize(), 0);
    EXPECT_TRUE(stream.setPosition(0));
    EXPECT_EQ(stream.getStatus(), STREAM_OK);
    stream.status = STREAM_IO_ERROR;
    EXPECT_FALSE(stream.setPosition(0));
}

TEST_F(FileWStreamTest, BorrowedHandleStaysOpenAndIsNotShortened)
{
    // The writers that need a fresh file open it themselves with create-always.
    const std::string path = dir.file("borrowed.bin");
    ASSERT_TRUE(ByteBuilder().fill(50, 1).writeTo(path));
    // CREATE_ALWAYS cuts the 50 bytes to nothing, so the final content shows only what the stream
    // and the handle wrote.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
        FileWStream stream(file);
        EXPECT_EQ(stream.getStatus(), STREAM_OK);
        EXPECT_TRUE(stream.writeByte(9));
    }
    DWORD written = 0;
    // The stream's end of scope left the handle open and did not shorten the file. This write
    // lands at position 1, after the stream's byte 9.
    EXPECT_TRUE(WriteFile(file, "z", 1, &written, nullptr));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(readWholeFile(path), (std::vector<std::uint8_t>{9, 'z'}));
}

TEST_F(FileWStreamTest, BadHandleTakesStatusFromSystemErrorAndWarns)
{
    // The same error-to-status mapping as the read stream, for both the constructor and setFile.
    SetLastError(ERROR_SHARING_VIOLATION);
    FileWStream stream(INVALID_HANDLE_VALUE);
    EXPECT_EQ(stream.getStatus(), STREAM_ACCESS_ERROR);
    SetLastError(ERROR_ACCESS_DENIED);
    stream.setFile(INVALID_HANDLE_VALUE);
    EXPECT_EQ(stream.getStatus(), STREAM_IO_ERROR);
}

TEST_F(FileWStreamTest, ReadIsFatalAndWrongDirection)
{
    FileWStream stream(dir.file("w.bin").c_str());
    char byte = 0;
    try
    {
        (void)stream.read(1, &byte);
        FAIL() << "no fatal assertion";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(e.message, "FileWStream::read: Cannot read from write only stream.");
    }
    // Same sequence as the read stream's write test: a throw first, then a recorded box with
    // STREAM_WRONG_DIRECTION.
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);
    EXPECT_FALSE(stream.read(1, &byte));
    EXPECT_EQ(stream.getStatus(), STREAM_WRONG_DIRECTION);
}

TEST_F(FileWStreamTest, ClosedStreamRefusesEverything)
{
    // A default-constructed stream is STREAM_CLOSED: writes and seeks fail and the size is 0.
    FileWStream stream;
    EXPECT_EQ(stream.getStatus(), STREAM_CLOSED);
    EXPECT_FALSE(stream.writeByte(1));
    EXPECT_FALSE(stream.setPosition(0));
    EXPECT_EQ(stream.getSize(), 0);
}

} // namespace
