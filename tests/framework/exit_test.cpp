// Program-wide framework objects made before the display is first used, as the editor makes
// its identity palette, are destroyed safely at exit (the sanitizer build checks the exit).
#include "fwfixture.h"

namespace
{

CPalette exitPalette;

TEST(ExitTest, StaticPaletteIsDeletedAfterTheProgramUsedIt)
{
    LOGPALETTE log{0x300, 1, {{255, 0, 0, PC_NOCOLLAPSE}}};
    // A repeated run finds the palette of the run before; the last one is left for the exit.
    exitPalette.DeleteObject();
    ASSERT_TRUE(exitPalette.CreatePalette(&log));
    EXPECT_EQ(exitPalette.GetEntryCount(), 1u);
}

} // namespace
