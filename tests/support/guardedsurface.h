// A guarded memory surface for drawing tests: the pixel rows lie between guard blocks of
// sentinel bytes, and the bytes between each row's width and its stride are sentinels too,
// so any write outside the surface shows. Its flags, palette and buffers are set directly.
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

    // stride 0 takes the width rounded up to 4, plus 4 so that every row has guard bytes.
    GuardedSurface(int width, int height, int stride = 0)
        : fMemStride(stride > 0 ? stride : ((width + 3) & ~3) + 4)
    {
        fWidth = width;
        fHeight = height;
        fClipRect.set(0, 0, width - 1, height - 1);
        fMemory.assign(kGuard + static_cast<std::size_t>(height) * fMemStride + kGuard, kSentinel);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                fMemory[index(x, y)] = kBackground;
    }

    // The whole flag word, GFX_SURF_CLIP included.
    void setAllFlags(int flags) { fFlags = flags; }
    void attachPalette(GFXPalette* palette) { fpPalette = palette; }
    void attachCoverage(void* coverage) { fpCoverage = coverage; }
    void attachZBuffer(void* zBuffer) { fpZBuffer = zBuffer; }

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
    GFXFunctionTable* getFunctionTable() override { return &gfxFunctionTable; }
    bool flip() override { return false; }
    void drawSurface(GFXSurface*, const IntRect*, const IntPoint2*) override {}

    std::uint8_t at(int x, int y) const { return fMemory[index(x, y)]; }
    // True when no byte outside the width x height pixels has changed.
    bool guardsIntact() const
    {
        for (std::size_t i = 0; i < fMemory.size(); ++i)
            if (!isPixel(i) && fMemory[i] != kSentinel)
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

private:
    std::size_t index(int x, int y) const
    {
        return kGuard + static_cast<std::size_t>(y) * fMemStride + static_cast<std::size_t>(x);
    }
    bool isPixel(std::size_t i) const
    {
        if (i < static_cast<std::size_t>(kGuard))
            return false;
        const std::size_t offset = i - kGuard;
        const std::size_t row = offset / fMemStride;
        return row < static_cast<std::size_t>(fHeight) &&
               offset % fMemStride < static_cast<std::size_t>(fWidth);
    }

    int fMemStride;
    std::vector<std::uint8_t> fMemory;
};
