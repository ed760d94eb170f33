// A byte stream over memory for tests of stream users: the status rules of the file streams
// (nothing moves while the status is not STREAM_OK; a short read is STREAM_EOS), reads and
// writes at one position, and a switch to answer STREAM_CAP_SEEK with 0.
#pragma once

#include "streamio.h"

#include <cstdint>
#include <utility>
#include <vector>

class MemoryStream : public StreamIO
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : fBytes(std::move(bytes)) {}

    const std::vector<std::uint8_t>& bytes() const { return fBytes; }
    void setSeekable(bool seekable) { fSeekable = seekable; }
    // The stream fails (STREAM_IO_ERROR) once this many more bytes have been written.
    void failWritesAfter(int bytes) { fWriteBudget = bytes; }

    [[nodiscard]] int getPosition() override { return fPosition; }
    [[nodiscard]] bool setPosition(int position) override;
    [[nodiscard]] int getCapabilities(int query) override;
    [[nodiscard]] bool write(int size, const void* data) override;
    [[nodiscard]] bool read(int size, void* data) override;

private:
    std::vector<std::uint8_t> fBytes;
    int fPosition = 0;
    bool fSeekable = true;
    int fWriteBudget = -1; // -1: no limit
};
