// Test fixtures of the bitmap and palette tests: a little-endian byte builder, a read-write
// memory stream with the status rules of the file streams, a temporary working folder whose
// assert.log the tests read, and a Retry answer to fatal boxes.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assertlog.h"
#include "streamio.h"
#include "win32.h"
#include "winpath.h"

namespace gfxfiles
{

// Fields appended byte by byte, so a test shows exactly what lies where.
class Bytes
{
  public:
    Bytes& u8(std::uint8_t value)
    {
        fData.push_back(value);
        return *this;
    }
    Bytes& u16(std::uint16_t value) { return u8(static_cast<std::uint8_t>(value)).u8(static_cast<std::uint8_t>(value >> 8)); }
    Bytes& u32(std::uint32_t value)
    {
        return u16(static_cast<std::uint16_t>(value)).u16(static_cast<std::uint16_t>(value >> 16));
    }
    Bytes& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    // A tag's characters (or any text) without a terminator.
    Bytes& text(const std::string& value)
    {
        fData.insert(fData.end(), value.begin(), value.end());
        return *this;
    }
    Bytes& bytes(const std::vector<std::uint8_t>& value)
    {
        fData.insert(fData.end(), value.begin(), value.end());
        return *this;
    }
    Bytes& fill(std::size_t count, std::uint8_t value)
    {
        fData.insert(fData.end(), count, value);
        return *this;
    }
    std::size_t size() const { return fData.size(); }
    const std::vector<std::uint8_t>& data() const { return fData; }
    [[nodiscard]] bool writeTo(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(fData.data()), static_cast<std::streamsize>(fData.size()));
        return static_cast<bool>(out);
    }

  private:
    std::vector<std::uint8_t> fData;
};

inline std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads and writes at one position; a short read is STREAM_EOS, which a seek clears.
class MemStream : public StreamIO
{
  public:
    MemStream() = default;
    explicit MemStream(std::vector<std::uint8_t> bytes) : fBytes(std::move(bytes)) {}

    const std::vector<std::uint8_t>& bytes() const { return fBytes; }

    [[nodiscard]] int getPosition() override { return fPosition; }
    [[nodiscard]] bool setPosition(int position) override
    {
        if (status == STREAM_EOS)
            status = STREAM_OK;
        if (status != STREAM_OK || position < 0)
            return false;
        fPosition = position;
        return true;
    }
    [[nodiscard]] bool write(int size, const void* data) override
    {
        if (status != STREAM_OK || size < 0)
            return false;
        const auto end = static_cast<std::size_t>(fPosition) + static_cast<std::size_t>(size);
        if (fBytes.size() < end)
            fBytes.resize(end);
        if (size > 0)
            std::memcpy(fBytes.data() + fPosition, data, static_cast<std::size_t>(size));
        fPosition += size;
        return true;
    }
    [[nodiscard]] bool read(int size, void* data) override
    {
        if (status != STREAM_OK || size < 0)
            return false;
        const int count = std::min(size, std::max(0, static_cast<int>(fBytes.size()) - fPosition));
        if (count > 0)
            std::memcpy(data, fBytes.data() + fPosition, static_cast<std::size_t>(count));
        fPosition += count;
        if (count < size)
        {
            status = STREAM_EOS;
            return false;
        }
        return true;
    }

  private:
    std::vector<std::uint8_t> fBytes;
    int fPosition = 0;
};

// A fresh folder made current for the test, with the assertion log inside it; removed after.
class WorkDir
{
  public:
    WorkDir()
    {
        char name[] = "/tmp/quorvel-gfx-XXXXXX";
        fPath = mkdtemp(name) ? name : "";
        fPrevious = std::filesystem::current_path().string();
        std::filesystem::current_path(fPath);
        AssertLog::initialize();
    }
    ~WorkDir()
    {
        std::filesystem::current_path(fPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    std::string file(const std::string& name) const { return fPath + "/" + name; }
    // Everything the assertion logger wrote so far.
    static std::string logText()
    {
        const std::vector<std::uint8_t> bytes = readFile(resolvePath(AssertLog::getLogPath()));
        return std::string(bytes.begin(), bytes.end());
    }

  private:
    std::string fPath;
    std::string fPrevious;
};

// While it lives, every message box (a fatal assertion's among them) is answered with Retry,
// so the routine goes on past its assertion.
class RetryBoxes
{
  public:
    RetryBoxes() : fPrevious(setMessageBoxHook(answerRetry)) {}
    ~RetryBoxes() { setMessageBoxHook(fPrevious); }
    RetryBoxes(const RetryBoxes&) = delete;
    RetryBoxes& operator=(const RetryBoxes&) = delete;

  private:
    static int answerRetry(HWND, const char*, const char*, UINT) { return IDRETRY; }
    MessageBoxHook fPrevious;
};

} // namespace gfxfiles
