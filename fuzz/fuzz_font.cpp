// Engine font files, read from a file as a user's font is. A font that loaded measures and
// draws a string of every code it holds, at a point and justified in boxes, on a surface
// whose glyph entries check what they are handed; it is recoloured, written and read back,
// and must come back with the same header and glyphs.
#include "fuzz_harness.h"

#include "g_font.h"
#include "g_surfac.h"

#include <cstring>
#include <limits>
#include <vector>

namespace
{

// The bitmap entries add a position and a size; both must leave that sum inside 32 bits.
void checkPlacement(const IntPoint2& at, std::int64_t width, std::int64_t height)
{
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    const std::int64_t right = std::int64_t{at.x} + width - 1;
    const std::int64_t bottom = std::int64_t{at.y} + height - 1;
    if (width <= 0 || height <= 0 || right < lo || right > hi || bottom < lo || bottom > hi)
        fuzz::fail("a glyph was handed to a bitmap entry out of range");
}

// The last pixel of a run checkPlacement passed: the sum fits, but position + size may not.
std::int32_t lastPixel(std::int32_t at, std::int32_t size)
{
    return static_cast<std::int32_t>(std::int64_t{at} + size - 1);
}

void touchGlyph(const GFXBitmap* glyph)
{
    if (!glyph || !glyph->bits)
        fuzz::fail("a bitmap entry was handed no glyph");
    for (int y = 0; y < glyph->height; ++y)
        fuzz::touch(glyph->getAddress(0, y), glyph->width);
}

void drawGlyph(GFXSurface* surface, const GFXBitmap* glyph, const IntPoint2* at, int)
{
    touchGlyph(glyph);
    checkPlacement(*at, glyph->width, glyph->height);
    surface->getLastRect()->set(at->x, at->y, lastPixel(at->x, glyph->width),
                                lastPixel(at->y, glyph->height));
}

void drawScaledGlyph(GFXSurface* surface, const GFXBitmap* glyph, const IntPoint2* at,
                     const IntPoint2* size, int)
{
    touchGlyph(glyph);
    checkPlacement(*at, size->x, size->y);
    surface->getLastRect()->set(at->x, at->y, lastPixel(at->x, size->x), lastPixel(at->y, size->y));
}

GFXFunctionTable makeTable()
{
    GFXFunctionTable t{};
    t.drawBitmap2d = drawGlyph;
    t.drawBitmap2d_sf = drawScaledGlyph;
    t.drawText_p = GFXDrawText_p;
    t.drawText_r = GFXDrawText_r;
    return t;
}
GFXFunctionTable checkingTable = makeTable();

// A surface without pixels: the glyph entries above only check and record.
class CheckingSurface : public GFXSurface
{
public:
    void setPalette(GFXPalette*, int, int) override {}
    void lockSurface() override {}
    void unlockSurface() override {}
    HDC getDC() override { return nullptr; }
    void releaseDC() override {}
    GFXFunctionTable* getFunctionTable() override { return &checkingTable; }
    bool flip() override { return false; }
    void drawSurface(GFXSurface*, const IntRect*, const IntPoint2*) override {}
};

// A small clipped surface drawn on through the library's installed table, so the glyphs of
// a hostile font reach the real bitmap entries; every byte it owns lies in one block.
class PixelSurface : public CheckingSurface
{
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 32;

    PixelSurface() : fPixels(kWidth * kHeight)
    {
        fWidth = kWidth;
        fHeight = kHeight;
        const IntRect whole(0, 0, kWidth - 1, kHeight - 1);
        setClipRect(&whole);
    }
    void lockSurface() override
    {
        fpAddress = fPixels.data();
        fStride = kWidth;
    }
    void unlockSurface() override
    {
        fpAddress = nullptr;
        fStride = 0;
    }
    GFXFunctionTable* getFunctionTable() override { return &gfxFunctionTable; }
    std::uint32_t sum() { return fuzz::touch(fPixels.data(), kWidth * kHeight); }

private:
    std::vector<std::uint8_t> fPixels;
};

void drawOnPixels(GFXFont& font, const std::vector<std::uint8_t>& text)
{
    PixelSurface surface;
    surface.lock();
    const IntPoint2 at(-2, 3);
    (void)GFXDrawText_p(&surface, &font, &at, text.data());
    const IntRect box(1, 1, PixelSurface::kWidth - 2, PixelSurface::kHeight - 2);
    (void)GFXDrawText_r(&surface, &font, &box, text.data());
    std::printf("%u\n", surface.sum());
    surface.unlock();
}

// Every code the font holds that a string can carry, as the font's code width stores it,
// ending with code 0.
std::vector<std::uint8_t> everyCode(const GFXFont& font)
{
    const bool wide = (font.flags & GFX_FONT_WIDECHARS) != 0;
    const int limit = wide ? 0xFFFF : 0xFF;
    std::vector<std::uint8_t> text;
    for (int i = 0; i < font.glyphs.count; ++i)
    {
        const int code = font.glyphs.rmap ? font.glyphs.rmap[i] : i;
        if (code <= 0 || code > limit)
            continue;
        text.push_back(static_cast<std::uint8_t>(code));
        if (wide)
            text.push_back(static_cast<std::uint8_t>(code >> 8));
    }
    text.insert(text.end(), wide ? 2 : 1, 0);
    return text;
}

void drawEverything(GFXFont& font, const std::vector<std::uint8_t>& text)
{
    CheckingSurface surface;
    const IntPoint2 saved = font.scale;
    std::uint32_t sum = static_cast<std::uint32_t>(font.getStringWidth(text.data())) +
                        static_cast<std::uint32_t>(font.getStringHeight(text.data()));
    const IntPoint2 at(3, -7);
    sum += static_cast<std::uint32_t>(GFXDrawText_p(&surface, &font, &at, text.data()));
    const IntRect boxes[] = {IntRect(0, 0, 99, 9), IntRect(-50, -50, 50, 50), IntRect(5, 5, 0, 0),
                             IntRect(std::numeric_limits<std::int32_t>::min(), 0,
                                     std::numeric_limits<std::int32_t>::max(), 1)};
    const std::int32_t justifications[] = {font.justification, GFX_JUST_FIT | GFX_JUST_HCENTER,
                                           GFX_JUST_RIGHT | GFX_JUST_BOTTOM | GFX_JUST_VCENTER};
    for (const IntRect& box : boxes)
        for (const std::int32_t justification : justifications)
        {
            const std::int32_t own = font.justification;
            font.justification = justification;
            sum += static_cast<std::uint32_t>(GFXDrawText_r(&surface, &font, &box, text.data()));
            font.justification = own;
            if (font.scale.x != saved.x || font.scale.y != saved.y)
                fuzz::fail("drawing text in a box changed the font's scale");
        }
    std::printf("%u\n", sum);
}

bool sameGlyphs(const GFXFont& a, const GFXFont& b)
{
    if (a.glyphs.count != b.glyphs.count)
        return false;
    for (int i = 0; i < a.glyphs.count; ++i)
    {
        const GFXBitmap& ga = *a.glyphs.bitmaps[i];
        const GFXBitmap& gb = *b.glyphs.bitmaps[i];
        if (ga.width != gb.width || ga.height != gb.height)
            return false;
        for (int y = 0; y < ga.height; ++y)
            if (std::memcmp(ga.getAddress(0, y), gb.getAddress(0, y), ga.width) != 0)
                return false;
    }
    return true;
}

bool sameHeader(const GFXFont& a, const GFXFont& b)
{
    return a.flags == b.flags && a.justification == b.justification && a.reserved == b.reserved &&
           a.height == b.height && a.fixedWidth == b.fixedWidth && a.foreground == b.foreground &&
           a.background == b.background && a.baseline == b.baseline && a.scale.x == b.scale.x &&
           a.scale.y == b.scale.y && a.spacing == b.spacing && !a.palette == !b.palette;
}

void readFont(const std::string& path)
{
    GFXFont font;
    if (!font.load(path.c_str()))
        return;
    const std::vector<std::uint8_t> text = everyCode(font);
    drawEverything(font, text);
    drawOnPixels(font, text);

    font.flags |= GFX_FONT_RECOLORABLE;
    // The colours come from the file and may be any int32: take the index first.
    font.setBackgroundColor(((font.background & 0xFF) + 1) & 0xFF);
    font.setForegroundColor(((font.foreground & 0xFF) + 1) & 0xFF);
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    font.remapColors(table);

    const std::string copy = fuzz::fileIn("font.qft");
    if (!font.write(copy.c_str()))
        fuzz::fail("a font that was read could not be written");
    GFXFont again;
    if (!again.load(copy.c_str()))
        fuzz::fail("a written font could not be read back");
    if (!sameHeader(font, again) || !sameGlyphs(font, again))
        fuzz::fail("a font read back has another header, palette or glyphs");
    drawEverything(again, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startUp();
    const std::string path = fuzz::writeInput("input.qft", data, size);
    try
    {
        readFont(path);
    }
    catch (const AssertException& e)
    {
        fuzz::reportFatal(e, data, size);
    }
    return 0;
}
