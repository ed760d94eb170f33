// A byte stream over memory for tests of stream users: the status rules of the file streams
// (nothing moves while the status is not STREAM_OK; a short read is STREAM_EOS), reads and
// writes at one position, and a switch to answer STREAM_CAP_SEEK with 0.
#pragma once

#include "streamio.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class MemoryStream : public StreamIO
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : fBytes(std::move(bytes)) {}
    // Reads the first `length` bytes of `bytes` in place, so one fixture can be cut at every
    // length without copying; `bytes` is borrowed and must outlive the stream. Writes fail.
    MemoryStream(const std::vector<std::uint8_t>& bytes, std::size_t length)
        : fBorrowed(bytes.data()), fBorrowedLength(std::min(length, bytes.size()))
    {
    }

    const std::vector<std::uint8_t>& bytes() const { return fBytes; }
    void setSeekable(bool seekable) { fSeekable = seekable; }
    // The stream fails (STREAM_IO_ERROR) once this many more bytes have been written.
    void failWritesAfter(int bytes) { fWriteBudget = bytes; }
    // How many times read() was called, failed calls included.
    int reads() const { return fnReads; }

    [[nodiscard]] int getPosition() override { return fPosition; }
    [[nodiscard]] bool setPosition(int position) override;
    [[nodiscard]] int getCapabilities(int query) override;
    [[nodiscard]] bool write(int size, const void* data) override;
    [[nodiscard]] bool read(int size, void* data) override;

private:
    std::vector<std::uint8_t> fBytes;
    int fPosition = 0;
    bool fSeekable = true;
    int fWriteBudget = -1;                   // -1: no limit
    const std::uint8_t* fBorrowed = nullptr; // set: a read-only view instead of fBytes
    std::size_t fBorrowedLength = 0;
    int fnReads = 0;
};
