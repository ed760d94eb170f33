// Program-wide framework objects made before the display is first used, as the editor makes
// its identity palette, are destroyed safely at exit (the sanitizer build checks the exit).
#include "fwfixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

CPalette exitPalette;

// Makes the static palette and exits as a program does, running the static destructors: 0 when
// the palette held its one entry.
[[noreturn]] void useThePaletteAndExit()
{
    LOGPALETTE log{0x300, 1, {{255, 0, 0, PC_NOCOLLAPSE}}};
    if (!exitPalette.CreatePalette(&log))
    {
        std::fputs("the palette was not created\n", stderr);
        std::exit(2);
    }
    if (exitPalette.GetEntryCount() != 1u)
    {
        std::fputs("the palette does not hold 1 entry\n", stderr);
        std::exit(3);
    }
    std::exit(0);
}

// A process exits once, so the palette is made in a child; the parent's palette stays untouched
// for the next case.
TEST(ExitTest, StaticPaletteIsDeletedAfterTheProgramUsedIt)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(useThePaletteAndExit(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
