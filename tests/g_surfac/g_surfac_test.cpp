// The surface's own members (lock counting, addressing, the bitmap view, the wrappers), the
// two function tables, GFXClear and the row filler.
#include "g_surfac.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "g_bitmap.h"
#include "g_cover.h"
#include "g_zbuf.h"
#include "fatals.h"
#include "guardedsurface.h"
#include "tempdir.h"

namespace
{

// A fresh surface carries only the clip flag, a clip and last rectangle whose bottom-right corner
// is (1, 1), no palette and no coverage buffer; its extent is inclusive, so 8 x 4 gives a
// bottom-right of (7, 3).
TEST(Surface, ConstructedSurfaceIsUnlockedAndClipsToTheUnitRectangle)
{
    MemorySurface s(8, 4, 8);
    EXPECT_EQ(s.getFlags(), GFX_SURF_CLIP);
    EXPECT_EQ(s.getClipRect()->bottomRight.x, 1);
    EXPECT_EQ(s.getLastRect()->bottomRight.y, 1);
    EXPECT_FALSE(s.isLocked());
    EXPECT_EQ(s.getPalette(), nullptr);
    EXPECT_EQ(s.getCoverageBuffer(), nullptr);
    IntRect extent;
    s.getExtent(&extent);
    EXPECT_EQ(extent.bottomRight.x, 7);
    EXPECT_EQ(extent.bottomRight.y, 3);
}

// Locks are counted: after two locks and one unlock the surface is still locked. Addresses are
// row-major over the stride, so with stride 4 the point (1, 1) is 1 * 4 + 1 = 5 bytes in and (3,
// 1) is 4 + 3 = 7.
TEST(Surface, LocksNestAndOnlyTheLastUnlockTakesTheAddress)
{
    MemorySurface s(4, 2, 4);
    s.lock();
    s.lock();
    s.unlock();
    EXPECT_TRUE(s.isLocked());
    EXPECT_NE(s.getAddress(), nullptr);
    EXPECT_EQ(s.getAddress(1, 1), s.getAddress() + 5);
    const IntPoint2 p(3, 1);
    EXPECT_EQ(s.getAddress(&p), s.getAddress() + 7);
    s.unlock();
    EXPECT_FALSE(s.isLocked());
}

TEST(Surface, UnlockingAnUnlockedSurfaceIsFatalAndChangesNothing)
{
    MemorySurface s(4, 2, 4);
    // The failed unlock must not push the count below zero; the lock that follows is expected to
    // take the address as a first lock would.
    EXPECT_EQ(fatalText([&] { s.unlock(); }),
              "GFXSurface::unlock: cannot unlock an unlocked surface.");
    s.lock(); // a lock after the bad unlock is still the first
    EXPECT_NE(s.getAddress(), nullptr);
    s.unlock();
    EXPECT_FALSE(s.isLocked());
}

TEST(Surface, AddressAndStrideOfAnUnlockedSurfaceAreFatal)
{
    MemorySurface s(4, 2, 4);
    EXPECT_EQ(fatalText([&] { (void)s.getAddress(); }),
              "GFXSurface::getAddress: Surface must be locked first.");
    EXPECT_EQ(fatalText([&] { (void)s.getAddress(1, 1); }),
              "GFXSurface::getAddress: Surface must be locked first.");
    EXPECT_EQ(fatalText([&] { (void)s.getStride(); }),
              "GFXSurface::getStride: Surface must be locked first.");
    // With Retry answering the fatal box the calls go on, and an unlocked surface then yields a
    // null address and a stride of 0.
    RetryFatals retry;
    EXPECT_EQ(s.getAddress(2, 1), nullptr);
    EXPECT_EQ(s.getStride(), 0);
}

TEST(Surface, SetFlagsSetsOnlyTheOptionalFlagsAndBufferFlagsOnlyWithTheirBuffers)
{
    // CLIP is in ALL, yet no expected result has it, since each surface clears it first and
    // setFlags is expected not to set it again.
    constexpr int ALL = GFX_SURF_CLIP | GFX_SURF_COVERAGE | GFX_SURF_WRITEONLY | GFX_SURF_ZBUFFER;
    GFXCoverageBufferPtr coverage = GFXCoverageBuffer::create(4, 2, 0);
    GFXZBufferPtr zBuffer = GFXZBuffer::create(4, 2);
    struct Case
    {
        const char* name;
        GFXCoverageBuffer* coverage;
        GFXZBuffer* zBuffer;
        int flags;
    };
    const Case cases[] = {
        {"no buffers", nullptr, nullptr, GFX_SURF_WRITEONLY},
        {"coverage buffer", coverage.get(), nullptr, GFX_SURF_COVERAGE | GFX_SURF_WRITEONLY},
        {"z buffer", nullptr, zBuffer.get(), GFX_SURF_WRITEONLY | GFX_SURF_ZBUFFER},
        {"both", coverage.get(), zBuffer.get(),
         GFX_SURF_COVERAGE | GFX_SURF_WRITEONLY | GFX_SURF_ZBUFFER},
    };
    for (const Case& c : cases)
    {
        MemorySurface s(4, 2, 4);
        s.clearFlag(GFX_SURF_CLIP);
        // Coverage and z flags are expected only when their buffer is attached, and the extra bit
        // 0x100 never shows in the result.
        s.attachCoverage(c.coverage);
        s.attachZBuffer(c.zBuffer);
        s.setFlags(ALL | 0x100);
        EXPECT_EQ(s.getFlags(), c.flags) << c.name;
    }
}

// Each setter ties its flag to its pointer: a non-null buffer sets the flag, null clears it, and
// the other buffer's flag is left as it was.
TEST(Surface, BufferSettersAttachAndDetachWithTheirFlag)
{
    GFXCoverageBufferPtr coverage = GFXCoverageBuffer::create(4, 2, 0);
    GFXZBufferPtr zBuffer = GFXZBuffer::create(4, 2);
    MemorySurface s(4, 2, 4);
    s.setCoverageBuffer(coverage.get());
    EXPECT_EQ(s.getCoverageBuffer(), coverage.get());
    EXPECT_EQ(s.getFlags(), GFX_SURF_CLIP | GFX_SURF_COVERAGE);
    s.setZBuffer(zBuffer.get());
    EXPECT_EQ(s.getZBuffer(), zBuffer.get());
    EXPECT_EQ(s.getFlags(), GFX_SURF_CLIP | GFX_SURF_COVERAGE | GFX_SURF_ZBUFFER);
    s.setCoverageBuffer(nullptr);
    EXPECT_EQ(s.getCoverageBuffer(), nullptr);
    EXPECT_EQ(s.getFlags(), GFX_SURF_CLIP | GFX_SURF_ZBUFFER);
    s.setZBuffer(nullptr);
    EXPECT_EQ(s.getZBuffer(), nullptr);
    EXPECT_EQ(s.getFlags(), GFX_SURF_CLIP);
}

TEST(Surface, ZBufferOfAnotherSizeIsFatalAndNotAttached)
{
    TempDir folder(TempDir::Enter::Yes, TempDir::AssertLogHere::Yes);
    GFXZBufferPtr fits = GFXZBuffer::create(4, 2);
    const GFXZBufferPtr wrong[] = {GFXZBuffer::create(5, 2), GFXZBuffer::create(4, 3),
                                   GFXZBuffer::create(3, 2)};
    MemorySurface s(4, 2, 4);
    s.setZBuffer(fits.get());
    // Each wrong buffer differs from 4 x 2 in one dimension only. Whether the fatal throws or is
    // retried, the fitting buffer stays attached and the flags keep CLIP and ZBUFFER.
    for (const GFXZBufferPtr& z : wrong)
    {
        EXPECT_EQ(fatalText([&] { s.setZBuffer(z.get()); }),
                  "GFXSurface::setZBuffer: the z buffer must have the size of the surface.");
        RetryFatals retry;
        s.setZBuffer(z.get());
        EXPECT_EQ(s.getZBuffer(), fits.get());
        EXPECT_EQ(s.getFlags(), GFX_SURF_CLIP | GFX_SURF_ZBUFFER);
    }
}

TEST(Surface, GetBitmapViewsThePixelsAndTouchesNothingElse)
{
    MemorySurface s(5, 3, 8);
    GFXBitmap view;
    view.bitDepth = 8;
    view.flags = GFX_BMP_TRANSPARENT;
    // Unlocked, getBitmap fails fatally before writing into the view, so bits stays null.
    EXPECT_EQ(fatalText([&] { s.getBitmap(&view); }),
              "GFXSurface::getBitmap: surface must be locked.");
    EXPECT_EQ(view.bits, nullptr);
    s.lock();
    // Locked, only the size, stride and bits are filled in; the view's own flags and bit depth are
    // expected to stay as the test set them.
    s.getBitmap(&view);
    EXPECT_EQ(view.width, 5);
    EXPECT_EQ(view.height, 3);
    EXPECT_EQ(view.stride, 8);
    EXPECT_EQ(view.bits, s.getAddress());
    EXPECT_EQ(view.flags, GFX_BMP_TRANSPARENT);
    EXPECT_EQ(view.bitDepth, 8);
    s.unlock();
    // The view points into the surface's memory, which the unlock has just released, so the
    // pointer is dropped.
    view.bits = nullptr;
}

// A bitmap that owned pixels must neither leak them nor free the surface's when it goes.
TEST(Surface, GetBitmapIntoAnOwningBitmapGivesUpItsPixelsAndOwnership)
{
    MemorySurface s(4, 4, 4);
    // A 16 x 16 bitmap with pixels of its own; flags must end up as exactly TRANSPARENT, so any
    // flag that marked those pixels as owned has to be cleared.
    std::unique_ptr<GFXBitmap> bmp = GFXBitmap::create(16, 16, 8);
    ASSERT_TRUE(bmp);
    bmp->flags |= GFX_BMP_TRANSPARENT;
    s.lock();
    s.getBitmap(bmp.get());
    EXPECT_EQ(bmp->bits, s.getAddress());
    EXPECT_EQ(bmp->flags, GFX_BMP_TRANSPARENT);
    bmp.reset(); // under the sanitizer a free of the surface's memory would fail here
    s.unlock();
    // The 16 sentinel bytes before and after the rows show that nothing was written outside the
    // surface.
    EXPECT_TRUE(s.guardsIntact());
}

// ---- The wrappers ----------------------------------------------------------------------------

struct Recorded
{
    // Filled by recordRect; the test resets it first because it is a global and keeps its values
    // from one test to the next.
    GFXSurface* surface = nullptr;
    const IntRect* rect = nullptr;
    int color = -1;
    int calls = 0;
};
Recorded recorded;

void recordRect(GFXSurface* surface, const IntRect* rect, int color)
{
    recorded.surface = surface;
    recorded.rect = rect;
    recorded.color = color;
    ++recorded.calls;
}

TEST(Surface, WrapperCallsItsSlotWithTheSurfaceFirst)
{
    recorded = {};
    GFXFunctionTable table{};
    table.drawRect2d_f = recordRect;
    MemorySurface s(4, 4, 4);
    // getFunctionTable returns fpTable, so the wrapper's call goes through this table rather than
    // the installed one.
    s.fpTable = &table;
    const IntRect r(0, 0, 3, 3);
    s.drawRect2d_f(&r, 12);
    EXPECT_EQ(recorded.calls, 1);
    EXPECT_EQ(recorded.surface, &s);
    EXPECT_EQ(recorded.rect, &r);
    EXPECT_EQ(recorded.color, 12);
}

TEST(Surface, WrapperOnAnEmptySlotIsFatalNamingItAndReturns)
{
    MemorySurface s(4, 4, 4);
    GFXFunctionTable empty{};
    s.fpTable = &empty;
    const IntRect r(0, 0, 3, 3);
    const IntPoint2 p(0, 0);
    struct Case
    {
        const char* wrapper;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"GFXSurface::drawRect2d_f", [&] { s.drawRect2d_f(&r, 1); }},
        {"GFXSurface::drawLine2d", [&] { s.drawLine2d(&p, &p, 1); }},
        {"GFXSurface::drawBitmap2d_rf", [&] { s.drawBitmap2d_rf(nullptr, &r, &p, 0); }},
        {"GFXSurface::drawPolyTexture", [&] { s.drawPolyTexture(nullptr); }},
        {"GFXSurface::drawPolyTexturePerspShade", [&] { s.drawPolyTexturePerspShade(nullptr); }},
    };
    // Each wrapper's fatal text is its own name followed by the fixed suffix, so a missing slot
    // can be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(fatalText(c.call),
                  std::string(c.wrapper) + ": the function table has no entry for it.");
    // With no table at all, the test only checks that some fatal is raised.
    s.fpTable = nullptr;
    EXPECT_NE(fatalText([&] { s.drawRect2d_f(&r, 1); }), "");
    // Under Retry, drawPolyColor with a null table raises exactly one fatal and returns without
    // calling anything.
    RetryFatals retry;
    s.drawPolyColor(nullptr, 3);
    EXPECT_EQ(retry.texts().size(), 1u);
}

// ---- The tables ------------------------------------------------------------------------------

TEST(FunctionTables, HoldClearInBothAndTheStubOnlyInTheInstalledOne)
{
    // Both tables share GFXClear; only the installed table has the stub, and every unused entry in
    // both is null.
    EXPECT_EQ(gfxFunctionTable.clear, GFXClear);
    EXPECT_EQ(gfxFunctionTable_ec.clear, GFXClear);
    EXPECT_EQ(gfxFunctionTable.stub, GFXDrawStub);
    EXPECT_EQ(gfxFunctionTable_ec.stub, nullptr);
    for (GFXUnusedEntry e : gfxFunctionTable.unused17)
        EXPECT_EQ(e, nullptr);
    for (GFXUnusedEntry e : gfxFunctionTable_ec.unused28)
        EXPECT_EQ(e, nullptr);
}

// ---- Clearing --------------------------------------------------------------------------------

TEST(Clear, FillsAStrideWideSurfaceAsOneBlock)
{
    // Width 101 rounded up to a multiple of 4 is 104, which equals the stride, so all 3 * 104
    // bytes, row padding included, are expected to be filled.
    MemorySurface s(101, 3, 104);
    s.lock();
    gfxFunctionTable.clear(&s, 12);
    s.unlock();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 104; ++x)
            ASSERT_EQ(s.at(x, y), 12) << x << "," << y; // the aligned width is filled whole
    EXPECT_TRUE(s.guardsIntact());
}

TEST(Clear, FillsWidthBytesPerRowWhenTheStrideIsWiderThanTheAlignedWidth)
{
    // Width 5 rounds up to 8, which is less than the stride of 16, so only the first 5 bytes of
    // each row change and bytes 5 to 15 keep the sentinel.
    MemorySurface s(5, 4, 16);
    s.lock();
    GFXClear(&s, 7);
    s.unlock();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(s.at(x, y), x < 5 ? 7 : MemorySurface::kSentinel) << x << "," << y;
    EXPECT_TRUE(s.guardsIntact());
}

TEST(Clear, OnAnUnlockedSurfaceRetriedWritesNothing)
{
    MemorySurface s(4, 2, 4);
    RetryFatals retry;
    // The unlocked clear is retried, so its single fatal comes from getAddress and nothing is
    // written.
    GFXClear(&s, 9);
    ASSERT_EQ(retry.texts().size(), 1u);
    EXPECT_EQ(retry.texts()[0], "GFXSurface::getAddress: Surface must be locked first.");
    EXPECT_EQ(s.at(0, 0), MemorySurface::kSentinel);
}

TEST(FillRows, WritesExactlyItsRowsAtEveryAlignment)
{
    struct Case
    {
        int offset, rows, bytesPerRow, skip;
    };
    std::vector<Case> cases;
    // Offsets 0 to 3 from a 4-aligned base put the start at every alignment, and widths 1 to 11
    // cover both partial and whole 4-byte groups with a gap of 3 bytes between rows.
    for (int offset = 0; offset < 4; ++offset)
        for (int bytes = 1; bytes <= 11; ++bytes)
            cases.push_back({offset, 2, bytes, 3});
    cases.push_back({1, 0, 6, 2}); // no rows still fills one
    for (const Case& c : cases)
    {
        // The 8 bytes before the start, like the bytes after the rows, stay 0xEE unless fillRows
        // writes outside its rows; only the low byte 0xC3 of the colour 0x1C3 is expected in
        // memory.
        alignas(4) std::uint8_t memory[64];
        std::memset(memory, 0xEE, sizeof memory);
        fillRows(memory + 8 + c.offset, c.rows, c.bytesPerRow, c.skip, 0x1C3);
        const int rows = c.rows < 1 ? 1 : c.rows;
        for (int i = 0; i < 64; ++i)
        {
            const int rel = i - 8 - c.offset;
            const int pitch = c.bytesPerRow + c.skip;
            // Example: offset 1 with 3 bytes per row gives a pitch of 6; rel 0 to 2 is row 0, rel
            // 3 to 5 is the gap, rel 6 to 8 is row 1, and rel 12 is past the 2 rows.
            const bool inside = rel >= 0 && rel / pitch < rows && rel % pitch < c.bytesPerRow;
            ASSERT_EQ(memory[i], inside ? 0xC3 : 0xEE)
                << "offset " << c.offset << " bytes " << c.bytesPerRow << " at " << i;
        }
    }
}

} // namespace
