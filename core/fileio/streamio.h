// Byte streams: objects that move raw bytes, keep a status code instead of throwing, and
// answer what they can do. Once the status is not STREAM_OK, reads and writes do nothing and
// return false, so a caller may run a whole sequence and test the status once at the end.
#pragma once

#include <cstdint>
#include <cstring>

// Status codes of a stream.
constexpr int STREAM_OK = 0;
constexpr int STREAM_ACCESS_ERROR = 1;    // the file cannot be opened or accessed
constexpr int STREAM_EOS = 2;             // end of stream: a read got fewer bytes than asked
constexpr int STREAM_IO_ERROR = 3;        // any other failure, a failed close among them
constexpr int STREAM_WRONG_DIRECTION = 4; // write on a read stream or read on a write stream
constexpr int STREAM_CLOSED = 5;          // no file attached

// Queries of getCapabilities.
constexpr int STREAM_CAP_KIND = 0; // 0 abstract, 2 file read stream, 3 file write stream
constexpr int STREAM_CAP_WRITE = 1;
constexpr int STREAM_CAP_READ = 2;
constexpr int STREAM_CAP_SEEK = 3;
constexpr int STREAM_CAP_RESERVED = 4; // accepted and answered 0; it has no meaning

class StreamIO
{
public:
    StreamIO() = default;
    StreamIO(const StreamIO&) = delete;
    StreamIO& operator=(const StreamIO&) = delete;

    [[nodiscard]] virtual int getStatus();
    virtual ~StreamIO();
    // Byte offset from the start; the base answers 0.
    [[nodiscard]] virtual int getPosition();
    // Moves to a byte offset; false on failure. The base answers true.
    [[nodiscard]] virtual bool setPosition(int position);
    // Answers a STREAM_CAP_* query; an unknown query is a fatal assertion and answers 0.
    [[nodiscard]] virtual int getCapabilities(int query);
    [[nodiscard]] virtual bool flush();
    // Writes size bytes; false (with the status saying why) unless all were written.
    [[nodiscard]] virtual bool write(int size, const void* data);
    // Reads size bytes; false (with the status saying why) unless all arrived.
    [[nodiscard]] virtual bool read(int size, void* data);
    virtual void close();

    void clearStatus() { status = STREAM_OK; }

    // Typed helpers: one read or write each, values little-endian as the files store them.
    // A read the status refuses moves nothing, so it leaves the caller's value as it was.
    // Reads the stream's window holds whole are copied here, at their constant size.
    [[nodiscard]] bool readByte(std::uint8_t* value)
    {
        if (status == STREAM_OK && readNext < readEnd && value) [[likely]]
        {
            *value = static_cast<std::uint8_t>(*readNext++);
            return true;
        }
        if (!value)
            return read(1, value); // the stream's read answers a missing value
        const ByteRead got = readByteByCall(*value);
        *value = got.byte;
        return got.ok;
    }
    [[nodiscard]] bool readInt32(std::int32_t* value)
    {
        auto bits = static_cast<std::uint32_t>(*value);
        const bool ok = readInt32(&bits);
        *value = static_cast<std::int32_t>(bits);
        return ok;
    }
    // A short read that moved some bytes keeps them; the bytes that did not arrive read as 0.
    [[nodiscard]] bool readInt32(std::uint32_t* value)
    {
        if (status == STREAM_OK && readEnd - readNext >= 4) [[likely]]
        {
            std::uint8_t bytes[4];
            std::memcpy(bytes, readNext, sizeof bytes);
            readNext += sizeof bytes;
            *value = littleEndian32(bytes);
            return true;
        }
        const Int32Read got = readInt32ByCall();
        if (!got.refused)
            *value = got.value;
        return got.ok;
    }
    [[nodiscard]] bool readBytes(int count, void* data)
    {
        return takeFromWindow(count, data) || read(count, data);
    }
    [[nodiscard]] bool writeByte(std::uint8_t value) { return write(1, &value); }
    [[nodiscard]] bool writeInt32(std::int32_t value)
    {
        return writeInt32(static_cast<std::uint32_t>(value));
    }
    [[nodiscard]] bool writeInt32(std::uint32_t value)
    {
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        return write(4, bytes);
    }
    [[nodiscard]] bool writeBytes(int count, const void* data) { return write(count, data); }

    // Bytes moved by the last system read or write.
    std::int32_t lastCount = 0;
    // A STREAM_* status code.
    std::int32_t status = STREAM_OK;

protected:
    // The bytes a derived stream has buffered at its position, [readNext, readEnd): the typed
    // helpers take reads that fit from here without a call. Both null in a stream without.
    const char* readNext = nullptr;
    const char* readEnd = nullptr;

    // Copies size bytes from the window and moves past them, when the status allows a read
    // and the window holds them all; otherwise false and nothing moved. Inline, so that a
    // constant size becomes a plain load and store.
    bool takeFromWindow(int size, void* data)
    {
        if (status != STREAM_OK || size <= 0 || !data || readEnd - readNext < size)
            return false;
        std::memcpy(data, readNext, static_cast<std::size_t>(size));
        readNext += size;
        return true;
    }

private:
    struct ByteRead
    {
        std::uint8_t byte;
        bool ok;
    };
    // readByte's call of read, out of line: the byte comes back in a register, so the caller's
    // value need not live in memory for the window's reads. A read that moves nothing hands
    // back `previous`.
    ByteRead readByteByCall(std::uint8_t previous);
    struct Int32Read
    {
        std::uint32_t value;
        bool ok;
        bool refused; // by the status: the caller's value stays as it was
    };
    // readInt32's call of read, out of line for the same reason.
    Int32Read readInt32ByCall();

    static std::uint32_t littleEndian32(const std::uint8_t* bytes)
    {
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 |
               static_cast<std::uint32_t>(bytes[3]) << 24;
    }
};
