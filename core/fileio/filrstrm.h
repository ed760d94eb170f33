// The read stream over a file: reads go through a 2048-byte window on the file, so the many
// small fields of the persistent formats cost no system call each; large reads on an empty
// window go straight to the caller's memory.
#pragma once

#include "streamio.h"
#include "wintypes.h"

#include <cstring>

constexpr int FILE_R_STREAM_BUFFER_SIZE = 2048;
// Reads of this size or more on an empty window bypass it.
constexpr int FILE_R_STREAM_DIRECT_READ = 1024;

class FileRStream : public StreamIO
{
public:
    // No file: status STREAM_CLOSED.
    FileRStream();
    // Attaches a handle the caller opened and keeps owning. An invalid handle is a warning and
    // takes its status from the system error of the call that produced it.
    explicit FileRStream(HANDLE handle);
    // Opens the named file (see open).
    explicit FileRStream(const char* name);
    ~FileRStream() override;

    // Closes what is attached, then opens an existing file for reading.
    // False with STREAM_ACCESS_ERROR when it cannot be opened.
    [[nodiscard]] bool open(const char* name);
    // Closes what is attached, then attaches a caller's handle as the handle constructor does.
    void setFile(HANDLE handle);
    // The file's size while the status is STREAM_OK or STREAM_EOS; otherwise 0.
    [[nodiscard]] int getSize();

    [[nodiscard]] int getPosition() override;
    [[nodiscard]] bool setPosition(int position) override;
    [[nodiscard]] int getCapabilities(int query) override;
    [[nodiscard]] bool flush() override;
    // A read stream cannot write: fatal assertion, STREAM_WRONG_DIRECTION, false.
    [[nodiscard]] bool write(int size, const void* data) override;
    // Reads the window holds whole are served here, inline: the persistent formats read many
    // small fields, and a call into the general path for each would cost more than the copy.
    [[nodiscard]] bool read(int size, void* data) override
    {
        return takeFromWindow(size, data) || readBeyondWindow(size, data);
    }
    // Gives up the handle (closing it only when owned); STREAM_CLOSED, or STREAM_IO_ERROR when
    // the system's close failed.
    void close() override;

private:
    void attach(HANDLE handle, const char* badHandleText);
    // The window is valid while it holds a byte at the stream's position: a window read to its
    // end is empty, as is one whose refill found nothing.
    bool bufferValid() const { return readNext != readEnd; }
    void emptyBuffer()
    {
        bufStart = -1;
        readNext = readEnd = buffer;
    }
    // The file position of the window's last valid byte (inclusive).
    std::int32_t bufEnd() const
    {
        return bufStart + static_cast<std::int32_t>(readEnd - buffer) - 1;
    }
    // The stream's position while the window is valid.
    std::int32_t bufPos() const { return bufStart + static_cast<std::int32_t>(readNext - buffer); }
    // Every read the window does not hold whole: refills, direct reads, errors.
    bool readBeyondWindow(int size, void* data);
    bool fillBuffer(int position);
    bool setErrorFromSystem();

    char buffer[FILE_R_STREAM_BUFFER_SIZE];
    std::int32_t bufStart = -1; // file position of buffer[0]; -1 while the buffer is empty
    // The window's bytes and the stream's place in them are StreamIO's readNext and readEnd.
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::int32_t ownsHandle = 0; // 1 when this stream opened the handle and must close it
};
