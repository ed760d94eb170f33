// A guarded memory surface for drawing tests: the pixel rows lie between guard blocks of
// sentinel bytes, and the bytes between each row's width and its stride are sentinels too,
// so any write outside the surface shows. Its flags, palette, buffers and function table are
// set directly. MemorySurface is the raw form the surface's own tests start from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "g_functab.h"
#include "g_surfac.h"

class GuardedSurface : public GFXSurface
{
public:
    static constexpr std::uint8_t kSentinel = 0xA5;
    static constexpr std::uint8_t kBackground = 0;
    static constexpr int kGuard = 64;

    // What the constructor sets up. Drawing: clipped to the whole surface, pixels cleared to
    // kBackground, every byte outside them a guard. Raw: the base surface's own state, every
    // byte a sentinel, and only the blocks before and after the rows guarded, for routines
    // that may write a row's whole stride.
    enum class Setup
    {
        Drawing,
        Raw
    };

    // stride 0 takes the width rounded up to 4, plus 4 so that every row has guard bytes.
    GuardedSurface(int width, int height, int stride = 0, Setup setup = Setup::Drawing)
        : fMemStride(stride > 0 ? stride : ((width + 3) & ~3) + 4), fSetup(setup)
    {
        fWidth = width;
        fHeight = height;
        fMemory.assign(kGuard + static_cast<std::size_t>(height) * fMemStride + kGuard, kSentinel);
        if (setup == Setup::Raw)
            return;
        fClipRect.set(0, 0, width - 1, height - 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                fMemory[index(x, y)] = kBackground;
    }

    // The whole flag word, GFX_SURF_CLIP included.
    void setAllFlags(int flags) { fFlags = flags; }
    void attachPalette(GFXPalette* palette) { fpPalette = palette; }
    // The buffers alone, flags untouched (setCoverageBuffer and setZBuffer set both).
    void attachCoverage(GFXCoverageBuffer* coverage) { fpCoverage = coverage; }
    void attachZBuffer(GFXZBuffer* zBuffer) { fpZBuffer = zBuffer; }

    void setPalette(GFXPalette* palette, int, int) override { fpPalette = palette; }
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

    // Byte (x, y) of the rows, x up to the stride.
    std::uint8_t at(int x, int y) const { return fMemory[index(x, y)]; }
    // True when no guarded byte has changed: outside the width x height pixels, or in the Raw
    // set-up outside the rows.
    bool guardsIntact() const
    {
        for (std::size_t i = 0; i < fMemory.size(); ++i)
            if (isGuard(i) && fMemory[i] != kSentinel)
                return false;
        return true;
    }
    // True when no pixel has changed from the background.
    bool pixelsUntouched() const
    {
        for (int y = 0; y < fHeight; ++y)
            for (int x = 0; x < fWidth; ++x)
                if (at(x, y) != kBackground)
                    return false;
        return true;
    }

    GFXFunctionTable* fpTable = &gfxFunctionTable;

private:
    std::size_t index(int x, int y) const
    {
        return kGuard + static_cast<std::size_t>(y) * fMemStride + static_cast<std::size_t>(x);
    }
    bool isGuard(std::size_t i) const
    {
        if (i < static_cast<std::size_t>(kGuard))
            return true;
        const std::size_t offset = i - kGuard;
        const std::size_t row = offset / fMemStride;
        if (row >= static_cast<std::size_t>(fHeight))
            return true;
        return fSetup == Setup::Drawing && offset % fMemStride >= static_cast<std::size_t>(fWidth);
    }

    int fMemStride;
    Setup fSetup;
    std::vector<std::uint8_t> fMemory;
};

// The raw set-up with the stride the test chooses.
class MemorySurface : public GuardedSurface
{
public:
    MemorySurface(int width, int height, int stride)
        : GuardedSurface(width, height, stride, Setup::Raw)
    {
    }
};
