// Page protection on pages the test maps itself: VirtualProtect over whole pages, the
// previous protection it reports, its refusals, and makeCodeWritable letting a routine's
// immediate operand be patched.
#include "win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

// Three anonymous pages, read and execute only; unmapped when the test ends.
class MappedPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* at =
            mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(at, MAP_FAILED);
        base = static_cast<std::uint8_t*>(at);
        std::memset(base, 0xCC, 3 * page);
        ASSERT_EQ(mprotect(base, 3 * page, PROT_READ | PROT_EXEC), 0);
    }
    void TearDown() override
    {
        if (base)
            munmap(base, 3 * page);
    }

    // The protection VirtualProtect reports for the page at p, which it leaves as given.
    DWORD protectionOf(std::uint8_t* p, DWORD keep)
    {
        DWORD old = 0xDEAD;
        EXPECT_TRUE(VirtualProtect(p, 1, keep, &old));
        return old;
    }

    std::size_t page = 0;
    std::uint8_t* base = nullptr;
};

TEST_F(MappedPages, MakeCodeWritableCoversEveryPageOfTheRange)
{
    // Four bytes across the first page boundary: pages 0 and 1, not 2.
    ASSERT_NE(makeCodeWritable(base + page - 2, 4), 0);
    base[page - 2] = 1;
    base[page + 1] = 2;
    base[0] = 3;
    base[2 * page - 1] = 4;
    EXPECT_EQ(protectionOf(base, PAGE_EXECUTE_READWRITE), PAGE_EXECUTE_READWRITE);
    EXPECT_EQ(protectionOf(base + page, PAGE_EXECUTE_READWRITE), PAGE_EXECUTE_READWRITE);
    EXPECT_EQ(protectionOf(base + 2 * page, PAGE_EXECUTE_READ), PAGE_EXECUTE_READ);
}

TEST_F(MappedPages, VirtualProtectReportsThePreviousProtection)
{
    const DWORD sequence[] = {PAGE_READONLY, PAGE_READWRITE,         PAGE_EXECUTE,
                              PAGE_NOACCESS, PAGE_EXECUTE_READWRITE, PAGE_EXECUTE_READ};
    DWORD previous = PAGE_EXECUTE_READ;
    for (DWORD protection : sequence)
    {
        DWORD old = 0;
        ASSERT_TRUE(VirtualProtect(base + page + 5, 10, protection, &old)) << protection;
        EXPECT_EQ(old, previous) << protection;
        previous = protection;
    }
}

TEST_F(MappedPages, RefusalsChangeNothing)
{
    struct Case
    {
        const char* name;
        std::size_t offset, size;
        DWORD protection;
        bool withOld;
        DWORD error;
    };
    const Case cases[] = {
        {"no bytes", 0, 0, PAGE_EXECUTE_READWRITE, true, ERROR_INVALID_PARAMETER},
        {"no previous-protection cell", 0, 1, PAGE_EXECUTE_READWRITE, false,
         ERROR_INVALID_PARAMETER},
        {"unknown protection", 0, 1, 0x3, true, ERROR_INVALID_PARAMETER},
        {"a page of the range unmapped", 0, 2 * page + 1, PAGE_EXECUTE_READWRITE, true,
         ERROR_INVALID_ADDRESS},
    };
    ASSERT_EQ(munmap(base + 2 * page, page), 0);
    for (const Case& c : cases)
    {
        DWORD old = 0xDEAD;
        SetLastError(NO_ERROR);
        EXPECT_FALSE(
            VirtualProtect(base + c.offset, c.size, c.protection, c.withOld ? &old : nullptr))
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_EQ(old, 0xDEADu) << c.name;
        EXPECT_EQ(protectionOf(base, PAGE_EXECUTE_READ), PAGE_EXECUTE_READ) << c.name;
    }
    ASSERT_EQ(
        mmap(base + 2 * page, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0),
        base + 2 * page);
    EXPECT_EQ(makeCodeWritable(base, 0), 0);
    EXPECT_EQ(makeCodeWritable(base, -1), 0);
}

#if defined(__x86_64__)
TEST_F(MappedPages, PatchedImmediateIsWhatTheRoutineReturns)
{
    // mov eax, imm32; ret: the shape of a patch site, an immediate inside an instruction.
    std::uint8_t* routine = base + page - 3;
    ASSERT_NE(makeCodeWritable(routine, 6), 0);
    const std::uint8_t code[] = {0xB8, 0x11, 0x11, 0x11, 0x11, 0xC3};
    std::memcpy(routine, code, sizeof code);
    using Routine = std::int32_t (*)();
    const auto call = reinterpret_cast<Routine>(reinterpret_cast<std::uintptr_t>(routine));
    EXPECT_EQ(call(), 0x11111111);
    for (std::int32_t value : {42, -7})
    {
        std::memcpy(routine + 1, &value, 4);
        EXPECT_EQ(call(), value);
    }
}
#endif

} // namespace
