// What every stream answers: the capability table and the typed helpers.
#include "streamio.h"

#include "assertlog.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "filrstrm.h"
#include "filwstrm.h"
#include "memstream.h"
#include "tempdir.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Fixture that gives each test a fresh temporary directory holding a one-byte file at path, so
// file readers and writers always have an existing file to open.
class StreamIOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // AssertLog is initialized before any stream is built, because the tests below switch its
        // fatal handling between throwing and showing a message box.
        AssertLog::initialize();
        path = dir.file("caps.bin");
        // FileRStream needs the file to exist; ASSERT_TRUE here ends the test in SetUp when the
        // file cannot be written.
        ASSERT_TRUE(ByteBuilder().u8(0).writeTo(path));
    }

    TempDir dir;
    std::string path;
};

TEST_F(StreamIOTest, CapabilityTable)
{
    StreamIO base;
    FileRStream reader(path.c_str());
    FileWStream writer(path.c_str());
    struct Case
    {
        int query;
        int base, reader, writer;
    };
    // Each row gives one query's expected answer from the base class, the file reader and the file
    // writer; for example the write query answers 0, 0, 1 and the read query 0, 1, 0. The reserved
    // query answers 0 on all three without being fatal, unlike the unknown queries of the next
    // test.
    const Case cases[] = {
        {STREAM_CAP_KIND, 0, 2, 3}, {STREAM_CAP_WRITE, 0, 0, 1},    {STREAM_CAP_READ, 0, 1, 0},
        {STREAM_CAP_SEEK, 0, 1, 1}, {STREAM_CAP_RESERVED, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Streaming the query into the failure message names the row that failed.
        EXPECT_EQ(base.getCapabilities(c.query), c.base) << c.query;
        EXPECT_EQ(reader.getCapabilities(c.query), c.reader) << c.query;
        EXPECT_EQ(writer.getCapabilities(c.query), c.writer) << c.query;
    }
}

TEST_F(StreamIOTest, UnknownCapabilityIsFatalAndAnswersZero)
{
    StreamIO base;
    FileRStream reader(path.c_str());
    FileWStream writer(path.c_str());
    struct Case
    {
        StreamIO* stream;
        const char* text;
    };
    const Case cases[] = {
        {&base, "StreamIO:getCapabilities: Unknown capability."},
        {&reader, "FileRStream:getCapabilities: Unknown capability."},
        {&writer, "FileWStream:getCapabilities: Unknown capability."},
    };
    for (const Case& c : cases)
    {
        // Each of these queries must be rejected as unknown by every stream class.
        for (int query : {-1, 5, 1000})
        {
            // With throw-on-fatal set, the fatal report surfaces as an AssertException, so
            // reaching ADD_FAILURE means no report was raised.
            AssertLog::setThrowOnFatal(true);
            try
            {
                (void)c.stream->getCapabilities(query);
                ADD_FAILURE() << c.text << " not raised for " << query;
            }
            catch (const AssertException& e)
            {
                // The message must name the class whose override answered, so each stream reports
                // through its own getCapabilities.
                EXPECT_STREQ(e.message, c.text);
            }
            AssertLog::setThrowOnFatal(false);
            // With throwing turned off, the same report goes to a message box instead; BoxRecorder
            // answers it with IDRETRY and records its text, and the call must then still return 0.
            BoxRecorder boxes(IDRETRY);
            EXPECT_EQ(c.stream->getCapabilities(query), 0);
            // Exactly one box per unknown query.
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.text);
        }
    }
}

// The base stream has no file behind it, yet every operation reports success and the status stays
// STREAM_OK, even after close.
TEST_F(StreamIOTest, BaseAnswersWithoutFile)
{
    StreamIO base;
    char byte = 0;
    EXPECT_EQ(base.getStatus(), STREAM_OK);
    EXPECT_EQ(base.lastCount, 0);
    EXPECT_EQ(base.getPosition(), 0);
    EXPECT_TRUE(base.setPosition(10));
    EXPECT_TRUE(base.flush());
    EXPECT_TRUE(base.write(1, &byte));
    EXPECT_TRUE(base.read(1, &byte));
    base.close();
    EXPECT_EQ(base.getStatus(), STREAM_OK);
}

// The writer lives in its own scope, so it is destroyed before the file is read back.
TEST_F(StreamIOTest, TypedHelpersAreLittleEndian)
{
    {
        FileWStream writer(path.c_str());
        EXPECT_TRUE(writer.writeByte(0xAB));
        // writeInt32 takes both signed and unsigned 32-bit values; the expected bytes come from
        // ByteBuilder's i32 and u32.
        EXPECT_TRUE(writer.writeInt32(std::int32_t{-2}));
        EXPECT_TRUE(writer.writeInt32(std::uint32_t{0x11223344}));
        EXPECT_TRUE(writer.writeBytes(2, "hi"));
    }
    // The file must hold exactly the byte, the two words and the text in this order.
    EXPECT_EQ(readWholeFile(path),
              ByteBuilder().u8(0xAB).i32(-2).u32(0x11223344).text("hi").data());

    FileRStream reader(path.c_str());
    std::uint8_t byte = 0;
    std::int32_t value = 0;
    std::uint32_t word = 0;
    char text[2] = {};
    EXPECT_TRUE(reader.readByte(&byte));
    EXPECT_TRUE(reader.readInt32(&value));
    EXPECT_TRUE(reader.readInt32(&word));
    EXPECT_TRUE(reader.readBytes(2, text));
    EXPECT_EQ(byte, 0xAB);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(word, 0x11223344u);
    EXPECT_EQ(std::string(text, 2), "hi");
    // All 11 bytes (1 + 4 + 4 + 2) are consumed, so a further 4-byte read fails and leaves the
    // status at STREAM_EOS.
    EXPECT_FALSE(reader.readInt32(&value));
    EXPECT_EQ(reader.getStatus(), STREAM_EOS);
}

TEST_F(StreamIOTest, ShortTypedReadKeepsArrivedBytesAndZeroesTheRest)
{
    // Only two bytes, 0x34 then 0x12: half of an int32.
    MemoryStream stream(ByteBuilder().u8(0x34).u8(0x12).data());
    std::int32_t value = -1;
    EXPECT_FALSE(stream.readInt32(&value));
    // The arrived bytes fill the low end (0x34 lowest, 0x12 next) and the missing two become zero,
    // giving 0x1234 instead of the -1 the value held.
    EXPECT_EQ(value, 0x1234);
}

TEST_F(StreamIOTest, TypedReadRefusedByTheStatusLeavesTheValue)
{
    // Every helper on every status that refuses; the bytes behind would replace the marker.
    struct Read
    {
        const char* helper;
        bool (*run)(StreamIO& stream); // true when the value is still the marker
    };
    // Each lambda seeds a distinctive marker and reports whether the helper both failed and left
    // the marker untouched.
    const Read reads[] = {
        {"readByte",
         [](StreamIO& s)
         {
             std::uint8_t value = 0x5A;
             return !s.readByte(&value) && value == 0x5A;
         }},
        {"readInt32 signed",
         [](StreamIO& s)
         {
             std::int32_t value = -12345;
             return !s.readInt32(&value) && value == -12345;
         }},
        {"readInt32 unsigned",
         [](StreamIO& s)
         {
             std::uint32_t value = 0xCAFEF00D;
             return !s.readInt32(&value) && value == 0xCAFEF00D;
         }},
        {"readBytes",
         [](StreamIO& s)
         {
             char value[3] = {'a', 'b', 'c'};
             return !s.readBytes(3, value) && std::string(value, 3) == "abc";
         }},
    };
    // Every non-OK status; with each of them the helper must refuse before reading anything.
    const int statuses[] = {STREAM_ACCESS_ERROR, STREAM_EOS, STREAM_IO_ERROR,
                            STREAM_WRONG_DIRECTION, STREAM_CLOSED};
    for (const Read& r : reads)
    {
        for (int status : statuses)
        {
            // Four bytes are enough for every helper, so only the forced status can make the read
            // fail.
            MemoryStream memory(ByteBuilder().u32(0x11223344).data());
            memory.status = status;
            EXPECT_TRUE(r.run(memory)) << r.helper << " on a memory stream, status " << status;
            // Position 0 shows that the refused read consumed no byte.
            EXPECT_EQ(memory.getPosition(), 0);

            FileRStream file(path.c_str());
            file.status = status;
            EXPECT_TRUE(r.run(file)) << r.helper << " on a file stream, status " << status;
            // The refusal keeps the status as it was set rather than replacing it with another.
            EXPECT_EQ(file.getStatus(), status);
        }
    }
}

} // namespace
