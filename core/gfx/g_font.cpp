// Bitmap fonts: the engine font file reader and writer, string metrics, glyph recolouring, and
// text drawing at a point and in a rectangle.
#include "g_font.h"

#include <algorithm>
#include <limits>
#include <new>

#include "assertlog.h"
#include "g_chunk.h"
#include "g_draw2d.h"
#include "g_file.h"
#include "g_surfac.h"
#include "lebytes.h"

namespace
{
constexpr std::uint32_t TAG_QFNT = gfxTag("QFNT");
constexpr std::uint32_t TAG_HEAD = gfxTag("head");
constexpr std::uint32_t TAG_QPAL = gfxTag("QPAL");
constexpr std::uint32_t TAG_QBMA = gfxTag("QBMA");

// The head chunk's body: the head word and the font header.
constexpr std::int32_t HEADER_SIZE = 44;
constexpr std::int32_t HEAD_SIZE = 4 + HEADER_SIZE;
// The "head" chunk, as the outer size field counts it.
constexpr std::int64_t BASE_SAVE_SIZE = 8 + HEAD_SIZE;
constexpr std::int32_t YOFFSET_SIZE = 4;

// The rectangle a text draw starts from: empty, so the first glyph's rectangle replaces it.
constexpr std::int32_t EMPTY_LEFT_TOP = 9999;
constexpr std::int32_t EMPTY_RIGHT_BOTTOM = -1;
// Glyphs are drawn only where their corners and sizes stay this far inside 32 bits, so the
// bitmap entries can add a position and a size without overflow. Header values from a file
// can put a glyph anywhere; those out here lie far outside every surface anyway.
constexpr std::int64_t DRAW_LIMIT = std::int64_t{1} << 30;
// A string's unscaled width is held inside this bound, so the alignment sums on it stay well
// inside 64 bits.
constexpr std::int64_t WIDTH_LIMIT = std::int64_t{1} << 40;

constexpr std::int64_t INT64_MIN_VALUE = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t INT64_MAX_VALUE = std::numeric_limits<std::int64_t>::max();

// Sums and products of header values and glyph sizes saturate instead of wrapping, so a
// hostile header gives a far-off position, never undefined arithmetic.
std::int64_t addSat(std::int64_t in_a, std::int64_t in_b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(in_a, in_b, &sum))
        return in_b > 0 ? INT64_MAX_VALUE : INT64_MIN_VALUE;
    return sum;
}

std::int64_t mulSat(std::int64_t in_a, std::int64_t in_b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(in_a, in_b, &product))
        return (in_a < 0) != (in_b < 0) ? INT64_MIN_VALUE : INT64_MAX_VALUE;
    return product;
}

// (v x scale) / 65536, truncated toward zero as the drawing code divides.
std::int64_t scaledBy(std::int64_t in_v, std::int32_t in_scale)
{
    return mulSat(in_v, in_scale) / GFX_FONT_UNIT_SCALE;
}

int clampToInt(std::int64_t in_v)
{
    return static_cast<int>(std::clamp<std::int64_t>(in_v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

bool drawable(std::int64_t in_v)
{
    return in_v >= -DRAW_LIMIT && in_v <= DRAW_LIMIT;
}

void include(IntRect* io_covered, const IntRect& in_r)
{
    io_covered->topLeft.x = std::min(io_covered->topLeft.x, in_r.topLeft.x);
    io_covered->topLeft.y = std::min(io_covered->topLeft.y, in_r.topLeft.y);
    io_covered->bottomRight.x = std::max(io_covered->bottomRight.x, in_r.bottomRight.x);
    io_covered->bottomRight.y = std::max(io_covered->bottomRight.y, in_r.bottomRight.y);
}

bool isUnitScale(const IntPoint2& in_scale)
{
    return in_scale.x == GFX_FONT_UNIT_SCALE && in_scale.y == GFX_FONT_UNIT_SCALE;
}
} // namespace

// ---- files ----

std::unique_ptr<GFXFont> GFXFont::create(const char* in_fileName)
{
    std::unique_ptr<GFXFont> font(new (std::nothrow) GFXFont);
    if (!font || !font->load(in_fileName))
        return nullptr;
    return font;
}

std::unique_ptr<GFXFont> GFXFont::create(StreamIO* in_stream)
{
    std::unique_ptr<GFXFont> font(new (std::nothrow) GFXFont);
    if (!font || !font->read(*in_stream))
        return nullptr;
    return font;
}

bool GFXFont::load(const char* in_fileName)
{
    return gfxReadFile(
        __FILE__, __LINE__, in_fileName, [&](StreamIO& stream) { return read(stream); },
        "GFXFont::load: Unable to load font %s, CreateFile for reading failed.",
        "GFXFont::load: Unable to load font %s, StreamIO for reading failed.");
}

bool GFXFont::read(StreamIO& in_stream)
{
    GFXChunkReader chunks(in_stream);
    // Only a glyph array read from this file counts: glyphs held from before are not the
    // file's, and a font without glyphs draws nothing.
    bool glyphsRead = false;
    while (chunks.next())
    {
        switch (chunks.tag())
        {
        case TAG_QFNT:
            break;
        case TAG_HEAD:
            if (!readHead(in_stream, chunks))
                return false;
            break;
        case TAG_QPAL:
            // Replaces (and frees) the palette held before; null when its read failed.
            palette = GFXPalette::load(&in_stream, GFX_PAL_READ_DEFAULT);
            break;
        case TAG_QBMA:
            // The array's reader starts at its own "head" chunk, behind this tag and size.
            glyphsRead = glyphs.read(in_stream, GFX_BMP_READ_PIXELS);
            break;
        default:
            if (chunks.isFirst())
                return false;
            if (!chunks.skip())
                return false;
            break;
        }
    }
    return chunks.complete() && glyphsRead && glyphs.count > 0;
}

bool GFXFont::readHead(StreamIO& in_stream, GFXChunkReader& io_chunks)
{
    // The chunk's size field is not used: the head word and the header follow it.
    std::int32_t headWord = 0;
    if (!in_stream.readInt32(&headWord))
        return false;
    if (!io_chunks.takeHead(headWord))
    {
        // A file's content only warns: the read fails and the caller goes on.
        gfxWarn(__FILE__, __LINE__, "GFXFont::read:  Cannot read newer version of font format");
        return false;
    }
    std::uint8_t header[HEADER_SIZE];
    if (!in_stream.readBytes(HEADER_SIZE, header))
        return false;
    std::int32_t* const fields[] = {&flags,      &justification, &reserved,   &height,
                                    &fixedWidth, &foreground,    &background, &baseline,
                                    &scale.x,    &scale.y,       &spacing};
    static_assert(sizeof(fields) / sizeof(fields[0]) * 4 == HEADER_SIZE);
    for (std::size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i)
        *fields[i] = static_cast<std::int32_t>(getDword(header + 4 * i));
    return true;
}

bool GFXFont::write(const char* in_fileName)
{
    return gfxWriteFile(
        __FILE__, __LINE__, in_fileName, [&](StreamIO& stream) { return write(stream); },
        "GFXFont::write: Unable to write font %s, CreateFile for writing failed.",
        "GFXFont::write: Unable to write font %s, StreamIO for writing failed.");
}

bool GFXFont::write(StreamIO& in_stream)
{
    const std::int32_t fields[] = {flags,      justification, reserved,   height,
                                   fixedWidth, foreground,    background, baseline,
                                   scale.x,    scale.y,       spacing};
    bool ok = gfxWriteTag(in_stream, TAG_QFNT) && in_stream.writeInt32(getSaveSize()) &&
              gfxWriteTag(in_stream, TAG_HEAD) && in_stream.writeInt32(HEAD_SIZE) &&
              in_stream.writeInt32(gfxHeadWord(palette ? 2 : 1));
    for (const std::int32_t field : fields)
        ok = ok && in_stream.writeInt32(field);
    if (ok && palette)
        ok = palette->write(in_stream, GFX_PAL_WRITE_ENGINE);
    ok = ok && glyphs.write(in_stream, 0);
    return ok && in_stream.getStatus() == STREAM_OK;
}

std::int32_t GFXFont::getSaveSize() const
{
    std::int64_t size = BASE_SAVE_SIZE + glyphs.getSaveSize();
    if (palette)
        size += palette->getSaveSize();
    return static_cast<std::int32_t>(size);
}

// ---- glyphs and metrics ----

int GFXFont::codeAt(const void* in_text, std::int64_t in_i) const
{
    const auto* bytes = static_cast<const std::uint8_t*>(in_text);
    if (flags & GFX_FONT_WIDECHARS)
        return getWord(bytes + 2 * in_i);
    return bytes[in_i];
}

const GFXBitmap* GFXFont::glyphOf(int in_code, std::int32_t* out_yOffset) const
{
    *out_yOffset = 0;
    // The lookup raises the fatal assertion for a code the index map lacks and answers 0, and
    // without a map gives back codes past the glyphs; the check below keeps such a code from
    // drawing glyph 0 (or reading past the array) in its place.
    const int position = glyphs.getRealIndex(in_code);
    const bool held = glyphs.bitmaps && position >= 0 && position < glyphs.count &&
                      (glyphs.rmap ? glyphs.rmap[position] == in_code : position == in_code);
    if (!held)
        return nullptr;
    // A glyph without its 4 bytes of user data sits on the baseline.
    if (glyphs.userData && glyphs.userSize >= YOFFSET_SIZE)
        *out_yOffset = static_cast<std::int32_t>(
            getDword(glyphs.userData.get() + std::int64_t{position} * glyphs.userSize));
    return glyphs.bitmaps[position].get();
}

std::int64_t GFXFont::unscaledWidth(const void* in_text) const
{
    std::int64_t width = 0;
    for (std::int64_t i = 0;; ++i)
    {
        const int code = codeAt(in_text, i);
        if (code == 0)
            break;
        std::int32_t yOffset = 0;
        const GFXBitmap* glyph = glyphOf(code, &yOffset);
        if (!glyph)
            continue;
        const std::int64_t advance = (flags & GFX_FONT_FIXEDWIDTH) ? fixedWidth : glyph->width;
        width = addSat(width, advance + spacing);
    }
    return std::clamp(addSat(width, -std::int64_t{spacing}), -WIDTH_LIMIT, WIDTH_LIMIT);
}

int GFXFont::getStringWidth(const void* in_text) const
{
    // An arithmetic shift: the width rounds down, unlike the drawing code's divisions.
    return clampToInt(mulSat(unscaledWidth(in_text), scale.x) >> 16);
}

int GFXFont::getStringHeight(const void* in_text) const
{
    std::int64_t tallest = 0;
    for (std::int64_t i = 0;; ++i)
    {
        const int code = codeAt(in_text, i);
        if (code == 0)
            break;
        std::int32_t yOffset = 0;
        if (const GFXBitmap* glyph = glyphOf(code, &yOffset))
            tallest = std::max<std::int64_t>(tallest, glyph->height);
    }
    return clampToInt(mulSat(tallest, scale.y) >> 16);
}

// ---- colours ----

// Over the imageSize bytes of every glyph: with in_matching a pixel equal to the key becomes
// in_color, without it a pixel not equal to the key does.
void GFXFont::recolor(std::uint8_t in_key, std::uint8_t in_color, bool in_matching)
{
    for (std::int32_t i = 0; glyphs.bitmaps && i < glyphs.count; ++i)
    {
        GFXBitmap* glyph = glyphs.bitmaps[i].get();
        if (!glyph || !glyph->bits)
            continue;
        for (std::int32_t j = 0; j < glyph->imageSize; ++j)
            if ((glyph->bits[j] == in_key) == in_matching)
                glyph->bits[j] = in_color;
    }
}

void GFXFont::setForegroundColor(int in_color)
{
    if (!(flags & GFX_FONT_RECOLORABLE))
        return;
    recolor(0, static_cast<std::uint8_t>(in_color), false);
    foreground = in_color;
}

void GFXFont::setBackgroundColor(int in_color)
{
    if (!(flags & GFX_FONT_RECOLORABLE))
        return;
    recolor(static_cast<std::uint8_t>(background), static_cast<std::uint8_t>(in_color), true);
    background = in_color;
}

void GFXFont::remapColors(const std::uint8_t* in_table)
{
    background = 0;
    for (std::int32_t i = 0; glyphs.bitmaps && i < glyphs.count; ++i)
    {
        GFXBitmap* glyph = glyphs.bitmaps[i].get();
        if (!glyph || !glyph->bits)
            continue;
        for (std::int32_t j = 0; j < glyph->imageSize; ++j)
            glyph->bits[j] = in_table[glyph->bits[j]];
    }
}

// ---- drawing ----

namespace
{
// Draws a glyph through slot 7; false when it lies out of drawing range.
bool drawGlyph(GFXSurface* io_surface, const GFXBitmap* in_glyph, std::int64_t in_x,
               std::int64_t in_y)
{
    if (!drawable(in_x) || !drawable(in_y) || !drawable(in_glyph->width) ||
        !drawable(in_glyph->height))
        return false;
    const IntPoint2 at(static_cast<std::int32_t>(in_x), static_cast<std::int32_t>(in_y));
    io_surface->drawBitmap2d(in_glyph, &at, GFX_FLIP_NONE);
    return true;
}

// Draws a glyph scaled to in_w x in_h through slot 9. A size that scales to nothing (or
// below) is not drawn: the scaled copiers divide by it.
bool drawScaledGlyph(GFXSurface* io_surface, const GFXBitmap* in_glyph, std::int64_t in_x,
                     std::int64_t in_y, std::int64_t in_w, std::int64_t in_h)
{
    if (in_w <= 0 || in_h <= 0 || !drawable(in_x) || !drawable(in_y) || !drawable(in_w) ||
        !drawable(in_h))
        return false;
    const IntPoint2 at(static_cast<std::int32_t>(in_x), static_cast<std::int32_t>(in_y));
    const IntPoint2 size(static_cast<std::int32_t>(in_w), static_cast<std::int32_t>(in_h));
    io_surface->drawBitmap2d_sf(in_glyph, &at, &size, GFX_MIRROR_NONE);
    return true;
}
} // namespace

int GFXDrawText_p(GFXSurface* surface, GFXFont* font, const IntPoint2* at, const void* text)
{
    IntRect covered(EMPTY_LEFT_TOP, EMPTY_LEFT_TOP, EMPTY_RIGHT_BOTTOM, EMPTY_RIGHT_BOTTOM);
    const bool unit = isUnitScale(font->scale);
    const bool fixed = (font->flags & GFX_FONT_FIXEDWIDTH) != 0;
    std::int64_t penX = at->x;
    for (std::int64_t i = 0;; ++i)
    {
        const int code = font->codeAt(text, i);
        if (code == 0)
            break;
        std::int32_t yOffset = 0;
        const GFXBitmap* glyph = font->glyphOf(code, &yOffset);
        if (!glyph)
            continue;
        // From the top of the line to the top of the glyph.
        const std::int64_t rise = std::int64_t{font->baseline} + yOffset - glyph->height;
        const std::int64_t advance = fixed ? font->fixedWidth : glyph->width;
        bool drawn = false;
        if (unit)
        {
            drawn = drawGlyph(surface, glyph, penX, at->y + rise);
            penX = addSat(penX, advance + font->spacing);
        }
        else
        {
            drawn = drawScaledGlyph(surface, glyph, penX, at->y + scaledBy(rise, font->scale.y),
                                    scaledBy(glyph->width, font->scale.x),
                                    scaledBy(glyph->height, font->scale.y));
            penX = addSat(penX, scaledBy(advance, font->scale.x) + font->spacing);
        }
        if (drawn)
            include(&covered, *surface->getLastRect());
    }
    *surface->getLastRect() = covered;
    return covered.bottomRight.x;
}

namespace
{
// The start of a span of the given size aligned to the far edge of [near, far]: at scale 1.0
// far - size + 1, else far + ((1 - size) x scale) / 65536.
std::int64_t alignedEnd(std::int64_t in_far, std::int64_t in_size, std::int32_t in_scale)
{
    if (in_scale == GFX_FONT_UNIT_SCALE)
        return in_far - in_size + 1;
    return in_far + scaledBy(1 - in_size, in_scale);
}

// The start of a span centred in [near, far]; at scale 1.0 near + (far - size - near) / 2.
std::int64_t centred(std::int64_t in_near, std::int64_t in_far, std::int64_t in_size,
                     std::int32_t in_scale)
{
    if (in_scale == GFX_FONT_UNIT_SCALE)
        return in_near + (in_far - in_size - in_near) / 2;
    return in_near + (in_far + scaledBy(1 - in_size, in_scale) - in_near) / 2;
}

// The scale that stretches in_size to the extent of [near, far]. A size of nothing (or
// below) has no such scale: the font's own is kept.
std::int32_t fitScale(std::int64_t in_near, std::int64_t in_far, std::int64_t in_size,
                      std::int32_t in_current)
{
    if (in_size <= 0)
        return in_current;
    const std::int64_t extent = in_far - in_near + 1;
    return clampToInt(mulSat(extent, GFX_FONT_UNIT_SCALE) / in_size);
}
} // namespace

int GFXDrawText_r(GFXSurface* surface, GFXFont* font, const IntRect* box, const void* text)
{
    const std::int32_t horizontal = font->justification & GFX_JUST_HMASK;
    const bool fit = (font->justification & GFX_JUST_FIT) != 0;
    // Measured only when it is used: every code without a glyph is a fatal assertion.
    const bool needsWidth = fit || horizontal == GFX_JUST_RIGHT || horizontal == GFX_JUST_HCENTER;
    const std::int64_t width = needsWidth ? font->unscaledWidth(text) : 0;
    const std::int64_t left = box->topLeft.x;
    const std::int64_t top = box->topLeft.y;
    const std::int64_t right = box->bottomRight.x;
    const std::int64_t bottom = box->bottomRight.y;
    const IntPoint2 savedScale = font->scale;
    if (fit)
    {
        font->scale.x = fitScale(left, right, width, font->scale.x);
        font->scale.y = fitScale(top, bottom, font->height, font->scale.y);
    }

    std::int64_t x = left;
    std::int64_t y = top;
    switch (horizontal)
    {
    case GFX_JUST_RIGHT:
        x = alignedEnd(right, width, font->scale.x);
        break;
    case GFX_JUST_HCENTER:
        x = centred(left, right, width, font->scale.x);
        break;
    default:
        break;
    }
    switch (font->justification & GFX_JUST_VMASK)
    {
    case GFX_JUST_VCENTER:
        y = centred(top, bottom, font->height, font->scale.y);
        break;
    case GFX_JUST_BOTTOM:
        y = alignedEnd(bottom, font->height, font->scale.y);
        break;
    default:
        break;
    }

    const IntPoint2 at(clampToInt(x), clampToInt(y));
    const int result = GFXDrawText_p(surface, font, &at, text);
    if (fit)
        font->scale = savedScale;
    return result;
}
