// The editor's palettes: the identity palette, and the application palette rebuilt from every
// loaded engine palette.
#include "mlpalette.h"

#include "fwtrace.h"
#include "fwwnd.h"
#include "g_pal.h"
#include "win32.h"

namespace
{

constexpr WORD LOG_PALETTE_VERSION = 0x300;
constexpr int APPLICATION_PALETTE_ENTRIES = 236;
constexpr int IDENTITY_PALETTE_ENTRIES = 256;
// The entries the preview's surface takes from the loaded palette; the others are the
// display's static colours.
constexpr int FIRST_OWN_ENTRY = 10;
constexpr int LAST_OWN_ENTRY = 245;
// Palette-relative colour values name an entry of the DC's palette.
constexpr COLORREF PALETTE_RELATIVE = 0x01000000;

// A logical palette with room for every entry: the header that LOGPALETTE begins with,
// followed by the entries it declares with a size of one.
struct FullLogPalette
{
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[IDENTITY_PALETTE_ENTRIES];

    LOGPALETTE* get() { return reinterpret_cast<LOGPALETTE*>(this); }
};

} // namespace

void createIdentityPalette()
{
    FullLogPalette log{};
    log.palVersion = LOG_PALETTE_VERSION;
    log.palNumEntries = IDENTITY_PALETTE_ENTRIES;
    for (int i = 0; i < IDENTITY_PALETTE_ENTRIES; ++i)
        log.palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i), 0, 0, PC_EXPLICIT};
    // Without it, palette indices simply show through the display's default palette.
    (void)theIdentityPalette.CreatePalette(log.get());
}

int loadPalette(const char* name, std::string* failure)
{
    theEnginePalette = std::make_unique<GFXPalette>();
    // A file that does not read leaves the palette as far as the read got (black when it did
    // not open); the graphics library logs why.
    SetLastError(NO_ERROR);
    const bool read = theEnginePalette->read(name, GFX_PAL_READ_DEFAULT);
    if (failure)
    {
        const DWORD code = GetLastError();
        failure->clear();
        if (!read)
            *failure = code != NO_ERROR ? win32ErrorText(code)
                                        : "The file is not a palette file, or it is damaged.";
    }

    FullLogPalette log{};
    log.palVersion = LOG_PALETTE_VERSION;
    log.palNumEntries = APPLICATION_PALETTE_ENTRIES;
    for (int i = 0; i < APPLICATION_PALETTE_ENTRIES; ++i)
    {
        const PALETTEENTRY& colour = theEnginePalette->palPalEntry[i];
        log.palPalEntry[i] =
            PALETTEENTRY{colour.peRed, colour.peGreen, colour.peBlue, PC_NOCOLLAPSE};
    }

    theApplicationPalette = std::make_unique<CPalette>();
    if (!theApplicationPalette->CreatePalette(log.get()))
    {
        TRACE(" Cannot Load Palette \n");
        return 0;
    }
    return 1;
}

int realizeApplicationPalette(CDC* dc)
{
    if (!theApplicationPalette)
        return 0;
    CPalette* previous = dc->SelectPalette(theApplicationPalette.get(), FALSE);
    if (!previous)
        return 0;
    const UINT realized = dc->RealizePalette();
    dc->SelectPalette(previous, TRUE);
    if (realized == 0)
        return 0;
    TRACE("QUERYNEWPALETTE  - The number of colors realized %u\n", realized);
    if (CWnd* window = dc->GetWindow())
        window->Invalidate(TRUE);
    return 1;
}

COLORREF paletteIndexColour(int index)
{
    if (!theEnginePalette || index < FIRST_OWN_ENTRY || index > LAST_OWN_ENTRY)
        return PALETTE_RELATIVE + static_cast<COLORREF>(index & 0xff);
    const PALETTEENTRY& colour = theEnginePalette->palPalEntry[index];
    return RGB(colour.peRed, colour.peGreen, colour.peBlue);
}
