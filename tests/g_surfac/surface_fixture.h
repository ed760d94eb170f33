// Helpers of the surface tests: catching fatal assertions, answering them with Retry, and a
// guarded memory surface whose stride is chosen by the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertlog.h"
#include "g_surfac.h"
#include "win32.h"

// The text of the fatal assertion f raises; empty when it raises none.
template <typename F> std::string fatalText(F&& f)
{
    AssertLog::setThrowOnFatal(true);
    try
    {
        f();
    }
    catch (const AssertException& e)
    {
        return e.message;
    }
    return "";
}

// While it lives, fatal assertions show their box and the box is answered with Retry, so the
// routine goes on; it records the texts.
class RetryFatals
{
public:
    RetryFatals()
    {
        sfTexts.clear();
        AssertLog::setThrowOnFatal(false);
        fPrevious = setMessageBoxHook(answer);
    }
    ~RetryFatals()
    {
        setMessageBoxHook(fPrevious);
        AssertLog::setThrowOnFatal(true);
    }
    const std::vector<std::string>& texts() const { return sfTexts; }

private:
    static int answer(HWND, const char* text, const char*, UINT)
    {
        sfTexts.emplace_back(text);
        return IDRETRY;
    }
    static inline std::vector<std::string> sfTexts;
    MessageBoxHook fPrevious;
};

// A surface over plain memory with sentinel bytes before, after and between its rows.
class MemorySurface : public GFXSurface
{
public:
    static constexpr std::uint8_t kSentinel = 0xA5;
    static constexpr int kGuard = 16;

    MemorySurface(int width, int height, int stride) : fMemStride(stride)
    {
        fWidth = width;
        fHeight = height;
        fMemory.assign(kGuard + static_cast<std::size_t>(height) * stride + kGuard, kSentinel);
    }

    void setPalette(GFXPalette*, int, int) override {}
    void lockSurface() override
    {
        fpAddress = fMemory.data() + kGuard;
        fStride = fMemStride;
    }
    void unlockSurface() override
    {
        fpAddress = nullptr;
        fStride = 0;
    }
    HDC getDC() override { return nullptr; }
    void releaseDC() override {}
    GFXFunctionTable* getFunctionTable() override { return fpTable; }
    bool flip() override { return false; }
    void drawSurface(GFXSurface*, const IntRect*, const IntPoint2*) override {}

    // Byte (x, y) of the rows, x up to the stride; guard bytes are at y = -1 and y = height.
    std::uint8_t at(int x, int y) const
    {
        return fMemory[kGuard + static_cast<std::ptrdiff_t>(y) * fMemStride + x];
    }
    bool guardsIntact() const
    {
        for (int i = 0; i < kGuard; ++i)
            if (fMemory[i] != kSentinel || fMemory[fMemory.size() - 1 - i] != kSentinel)
                return false;
        return true;
    }

    GFXFunctionTable* fpTable = &gfxFunctionTable;

private:
    int fMemStride;
    std::vector<std::uint8_t> fMemory;
};
