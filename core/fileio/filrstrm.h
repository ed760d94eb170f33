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
    // Small reads inside the window are served here, inline: the persistent formats read many
    // small fields, and a call into the general path for each would cost more than the copy.
    [[nodiscard]] bool read(int size, void* data) override
    {
        if (status == STREAM_OK && size > 0 && size < FILE_R_STREAM_DIRECT_READ && bufferValid() &&
            size <= bufEnd - bufPos + 1 && data)
        {
            std::memcpy(data, buffer + (bufPos - bufStart), static_cast<std::size_t>(size));
            bufPos += size;
            if (bufPos > bufEnd)
                emptyBuffer();
            return true;
        }
        return readBeyondWindow(size, data);
    }
    // Gives up the handle (closing it only when owned); STREAM_CLOSED, or STREAM_IO_ERROR when
    // the system's close failed.
    void close() override;

private:
    void attach(HANDLE handle, const char* badHandleText);
    bool bufferValid() const { return bufStart != -1; }
    void emptyBuffer() { bufStart = -1; }
    // Every read the window does not hold whole: refills, direct reads, errors.
    bool readBeyondWindow(int size, void* data);
    bool fillBuffer(int position);
    bool setErrorFromSystem();

    char buffer[FILE_R_STREAM_BUFFER_SIZE];
    std::int32_t bufStart = -1; // file position of buffer[0]; -1 while the buffer is empty
    std::int32_t bufEnd = -1;   // file position of the last valid byte (inclusive)
    std::int32_t bufPos = -1;   // the stream's position while the buffer is valid
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::int32_t ownsHandle = 0; // 1 when this stream opened the handle and must close it
};
