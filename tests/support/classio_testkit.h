// Fixtures of the class persistence and search path tests: a memory stream that can be told
// not to seek, a temporary working folder whose assert.log the tests read, and the Retry answer
// to fatal boxes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assertlog.h"
#include "streamio.h"
#include "win32.h"
#include "winpath.h"

// A read-write stream over a byte vector. Reads past the end deliver what is there and set
// STREAM_EOS; seeking clears it, as the file streams do.
class ItemStream : public StreamIO
{
public:
    explicit ItemStream(std::vector<std::uint8_t> bytes = {}, bool seekable = true)
        : fBytes(std::move(bytes)), fSeekable(seekable)
    {
    }

    const std::vector<std::uint8_t>& bytes() const { return fBytes; }
    int reads() const { return fnReads; }

    int getPosition() override { return fPosition; }
    bool setPosition(int position) override
    {
        if (status == STREAM_EOS)
            status = STREAM_OK;
        if (status != STREAM_OK || position < 0)
            return false;
        fPosition = position;
        return true;
    }
    int getCapabilities(int query) override
    {
        switch (query)
        {
        case STREAM_CAP_READ:
        case STREAM_CAP_WRITE:
            return 1;
        case STREAM_CAP_SEEK:
            return fSeekable ? 1 : 0;
        default:
            return StreamIO::getCapabilities(query);
        }
    }
    bool write(int size, const void* data) override
    {
        if (status != STREAM_OK)
            return false;
        const auto* from = static_cast<const std::uint8_t*>(data);
        if (fBytes.size() < static_cast<std::size_t>(fPosition) + size)
            fBytes.resize(static_cast<std::size_t>(fPosition) + size);
        std::copy(from, from + size, fBytes.begin() + fPosition);
        fPosition += size;
        return true;
    }
    bool read(int size, void* data) override
    {
        ++fnReads;
        if (status != STREAM_OK)
            return false;
        const int available = fPosition < static_cast<int>(fBytes.size())
                                  ? static_cast<int>(fBytes.size()) - fPosition
                                  : 0;
        const int n = size < available ? size : available;
        std::copy(fBytes.begin() + fPosition, fBytes.begin() + fPosition + n,
                  static_cast<std::uint8_t*>(data));
        fPosition += n;
        if (n < size)
        {
            status = STREAM_EOS;
            return false;
        }
        return true;
    }

private:
    std::vector<std::uint8_t> fBytes;
    bool fSeekable;
    int fPosition = 0;
    int fnReads = 0;
};

// Little-endian byte builder for hand-made items.
class ItemBytes
{
public:
    ItemBytes& int32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            fBytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    ItemBytes& bytes(std::initializer_list<std::uint8_t> values)
    {
        fBytes.insert(fBytes.end(), values);
        return *this;
    }
    ItemBytes& fill(int count, std::uint8_t value)
    {
        fBytes.insert(fBytes.end(), static_cast<std::size_t>(count), value);
        return *this;
    }
    // A whole item: header, body and the pad byte of an odd size.
    ItemBytes& item(std::uint32_t type, std::initializer_list<std::uint8_t> body)
    {
        int32(type).int32(static_cast<std::uint32_t>(body.size())).bytes(body);
        if (body.size() % 2 != 0)
            fBytes.push_back(0);
        return *this;
    }
    std::vector<std::uint8_t> done() const { return fBytes; }

private:
    std::vector<std::uint8_t> fBytes;
};

// A fresh folder made current for the test, with the assertion logger writing into it.
class LoggedFolder
{
public:
    LoggedFolder()
    {
        char pattern[] = "/tmp/quorvel-classio-XXXXXX";
        fPath = mkdtemp(pattern);
        fPrevious = std::filesystem::current_path();
        std::filesystem::current_path(fPath);
        AssertLog::initialize();
    }
    ~LoggedFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(fPrevious, ignored);
        std::filesystem::remove_all(fPath, ignored);
    }
    LoggedFolder(const LoggedFolder&) = delete;
    LoggedFolder& operator=(const LoggedFolder&) = delete;

    const std::filesystem::path& path() const { return fPath; }
    std::string log() const
    {
        std::ifstream in(resolvePath(AssertLog::getLogPath()), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

private:
    std::filesystem::path fPath;
    std::filesystem::path fPrevious;
};

// Answers every box with Retry, as a developer who breaks into the debugger and goes on, and
// keeps the texts of the boxes.
inline std::vector<std::string>& retriedBoxes()
{
    // Never destroyed: the exit summary box comes after static destruction.
    static auto* texts = new std::vector<std::string>;
    return *texts;
}
inline int answerRetry(HWND, const char* text, const char*, UINT)
{
    retriedBoxes().push_back(text != nullptr ? text : "");
    return IDRETRY;
}
inline void retryFatals()
{
    AssertLog::setThrowOnFatal(false);
    setMessageBoxHook(answerRetry);
}
