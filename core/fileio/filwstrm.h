// The write stream over a file: unbuffered, each write is one system write.
#pragma once

#include "streamio.h"
#include "wintypes.h"

class FileWStream : public StreamIO
{
public:
    // No file: status STREAM_CLOSED.
    FileWStream();
    // Attaches a handle the caller opened and keeps owning. An invalid handle is a warning and
    // takes its status from the system error of the call that produced it.
    explicit FileWStream(HANDLE handle);
    // Opens the named file (see open).
    explicit FileWStream(const char* name);
    // Closes; the data is not forced to disk.
    ~FileWStream() override;

    // Closes what is attached, then opens the file for writing, creating it when missing. An
    // existing file is neither shortened nor appended to: writing starts at offset 0 and a
    // longer old file keeps its tail. Writers that need a fresh file open their own handle
    // with CREATE_ALWAYS and attach it.
    [[nodiscard]] bool open(const char* name);
    // Closes what is attached, then attaches a caller's handle as the handle constructor does.
    void setFile(HANDLE handle);
    // The file's size while the status is STREAM_OK or STREAM_EOS; otherwise 0.
    [[nodiscard]] int getSize();

    [[nodiscard]] int getPosition() override;
    [[nodiscard]] bool setPosition(int position) override;
    [[nodiscard]] int getCapabilities(int query) override;
    // Forces written data to the device.
    [[nodiscard]] bool flush() override;
    [[nodiscard]] bool write(int size, const void* data) override;
    // A write stream cannot read: fatal assertion, STREAM_WRONG_DIRECTION, false.
    [[nodiscard]] bool read(int size, void* data) override;
    // Gives up the handle (closing it only when owned); STREAM_CLOSED, or STREAM_IO_ERROR when
    // the system's close failed.
    void close() override;

private:
    void attach(HANDLE handle);
    bool setErrorFromSystem();

    HANDLE handle = INVALID_HANDLE_VALUE;
    std::int32_t ownsHandle = 0; // 1 when this stream opened the handle and must close it
};
