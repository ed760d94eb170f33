// Global memory: movable blocks behind handles with lock counts, fixed blocks that are their
// own address, and handles that stay invalid once freed.
#include "win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{

TEST(GlobalMemory, MovableBlockCountsItsLocks)
{
    HGLOBAL block = GlobalAlloc(GHND, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 100u);
    auto* first = static_cast<std::uint8_t*>(GlobalLock(block));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(static_cast<void*>(first), block); // reached through the handle, not its address
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(first[i], 0) << i; // GMEM_ZEROINIT
    first[99] = 7;
    auto* second = static_cast<std::uint8_t*>(GlobalLock(block));
    EXPECT_EQ(second, first);
    EXPECT_EQ(GlobalHandle(first), block);
    EXPECT_EQ(GlobalHandle(first + 1), nullptr);

    EXPECT_TRUE(GlobalUnlock(block)); // one lock left
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), NO_ERROR); // unlocked, no failure
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(static_cast<std::uint8_t*>(GlobalLock(block))[99], 7);
    EXPECT_EQ(GlobalFree(block), nullptr); // a locked block may be freed
}

TEST(GlobalMemory, FreedHandlesStayInvalid)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_EQ(GlobalFree(block), nullptr);
    HGLOBAL next = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_NE(next, block);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalFree(block), block);
    GlobalFree(next);
}

TEST(GlobalMemory, MovableBlockOfNoBytesHasNoMemory)
{
    HGLOBAL block = GlobalAlloc(GHND, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, FixedBlockIsItsOwnAddress)
{
    HGLOBAL block = GlobalAlloc(GPTR, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(std::memcmp(block, "\0\0\0\0\0\0\0\0", 8), 0);
    EXPECT_EQ(GlobalHandle(block), block);
    EXPECT_EQ(GlobalSize(block), 8u);
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_FALSE(GlobalUnlock(block)); // never locked, and no failure
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, UnknownFlagsAreRefused)
{
    EXPECT_EQ(GlobalAlloc(0x8000, 8), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
