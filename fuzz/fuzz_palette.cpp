// Palette files, engine and RIFF, read from a file as a user's palette is; what loaded is
// written in both forms and read back, and must come back with the same colours and tables.
#include "fuzz_harness.h"

#include "g_pal.h"

#include <cstring>
#include <memory>

namespace
{

// Size of the shade map from its two shift fields, done in 64 bits: shadeShift 5 and hazeShift 0
// give 1 << 13 = 8192 bytes; no map gives 0, so touch reads nothing.
std::int64_t shadeMapBytes(const GFXPalette& pal)
{
    return pal.shadeMap ? std::int64_t{1} << (pal.shadeShift + pal.hazeShift + 8) : 0;
}

// One 256 by 256 table for each level past the first two: 4 levels give 2 * 65536 = 131072 bytes.
// Below 2 levels the size goes negative, and touch then reads nothing because its loop never
// starts.
std::int64_t transTableBytes(const GFXPalette& pal)
{
    return pal.transTable ? (std::int64_t{pal.transLevels} - 2) * 256 * 256 : 0;
}

// Reads every colour entry, 4 bytes each, and both tables through their raw sizes as well as
// through the accessors. A block shorter than its fields claim then shows up under
// AddressSanitizer. The sum goes to standard output, which startUp sends to /dev/null.
void dumpPalette(const GFXPalette& pal)
{
    std::uint32_t sum = fuzz::touch(reinterpret_cast<const std::uint8_t*>(pal.palPalEntry),
                                    std::int64_t{pal.palNumEntries} * 4);
    sum += fuzz::touch(pal.shadeMap, shadeMapBytes(pal));
    sum += fuzz::touch(pal.transTable, transTableBytes(pal));
    if (pal.shadeMap)
        sum += *pal.getShadeMap(0x10000) + *pal.getShadeMap(0);
    if (pal.transLevels > 2)
        sum += pal.getTransTblAddr(pal.transLevels - 2)[0xFFFF];
    sum += static_cast<std::uint32_t>(pal.getNearestColor(0x804020) + pal.getSaveSize());
    std::printf("%u\n", sum);
}

bool sameColours(const GFXPalette& a, const GFXPalette& b, int count)
{
    for (int i = 0; i < count; ++i)
        if (a.palPalEntry[i].peRed != b.palPalEntry[i].peRed ||
            a.palPalEntry[i].peGreen != b.palPalEntry[i].peGreen ||
            a.palPalEntry[i].peBlue != b.palPalEntry[i].peBlue)
            return false;
    return true;
}

// Sizes are compared first, so memcmp is only reached with equal lengths on both sides.
bool sameTables(const GFXPalette& a, const GFXPalette& b)
{
    return shadeMapBytes(a) == shadeMapBytes(b) && transTableBytes(a) == transTableBytes(b) &&
           (!a.shadeMap || std::memcmp(a.shadeMap, b.shadeMap, shadeMapBytes(a)) == 0) &&
           (!a.transTable || std::memcmp(a.transTable, b.transTable, transTableBytes(a)) == 0);
}

void writeAndReread(GFXPalette& pal, int writeFlags, const char* name)
{
    const std::string path = fuzz::fileIn(name);
    if (!pal.write(path.c_str(), writeFlags))
        fuzz::fail("a palette that was read could not be written");
    GFXPalette again;
    if (!again.read(path.c_str(), 0))
        fuzz::fail("a written palette could not be read back");
    dumpPalette(again);
    if (!sameColours(pal, again, pal.palNumEntries))
        fuzz::fail("a palette read back has other colours");
    // Only the engine form (flags 0) has its tables compared; the RIFF write is checked on colours
    // only.
    if (writeFlags == 0 && !sameTables(pal, again))
        fuzz::fail("a palette read back has other shade or translucency tables");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startUp();
    const std::string path = fuzz::writeInput("input.pal", data, size);
    try
    {
        GFXPalette pal;
        // A failed read is still dumped, so whatever a partial read left in the object must be
        // readable within its sizes.
        if (!pal.read(path.c_str(), 0))
        {
            dumpPalette(pal);
            return 0;
        }
        dumpPalette(pal);
        // Both forms are written from the same loaded palette, and each one is read back with
        // flags 0.
        writeAndReread(pal, 0, "engine.ppl");
        writeAndReread(pal, GFX_PAL_WRITE_MSPAL, "riff.pal");
    }
    catch (const AssertException& e)
    {
        fuzz::reportFatal(e, data, size);
    }
    return 0;
}
