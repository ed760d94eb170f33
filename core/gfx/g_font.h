// Bitmap fonts: one glyph bitmap per character code in a bitmap array, each with an int32
// vertical offset as its user data, a header of metrics, colours, justification and scale
// stored verbatim in engine font files ("QFNT"), and an optional palette. Text is drawn
// through slots 26 and 27 of the surface's function table, each glyph as a bitmap through
// slot 7 (at scale 1.0) or slot 9 (scaled).
#pragma once

#include <cstdint>
#include <memory>

#include "g_barray.h"
#include "g_pal.h"
#include "m_point.h"

class GFXSurface;
class StreamIO;

// Font flags.
constexpr std::int32_t GFX_FONT_DEFAULT = 0x1;     // set by the constructor, no effect
constexpr std::int32_t GFX_FONT_FIXEDWIDTH = 0x2;  // every glyph advances fixedWidth + spacing
constexpr std::int32_t GFX_FONT_RECOLORABLE = 0x4; // the colour setters rewrite the glyphs
constexpr std::int32_t GFX_FONT_WIDECHARS = 0x200; // codes are 16-bit little-endian, else 8-bit

// Justification: horizontal in bits 0-2, vertical in bits 3-5, scale to fit in bit 6. Other
// values of a field align left or top.
constexpr std::int32_t GFX_JUST_HMASK = 0x7;
constexpr std::int32_t GFX_JUST_RIGHT = 2;
constexpr std::int32_t GFX_JUST_HCENTER = 4;
constexpr std::int32_t GFX_JUST_VMASK = 0x38;
constexpr std::int32_t GFX_JUST_VCENTER = 0x8;
constexpr std::int32_t GFX_JUST_BOTTOM = 0x20;
constexpr std::int32_t GFX_JUST_FIT = 0x40;

// 1.0 in the 16.16 scale.
constexpr std::int32_t GFX_FONT_UNIT_SCALE = 0x10000;

class GFXFont
{
public:
    // Glyph of code c = glyphs.getBitmap(c); its 4 bytes of user data are its int32 yOffset.
    GFXBitmapArray glyphs;
    // The eleven fields from flags to spacing are the 44-byte header of the file.
    std::int32_t flags = GFX_FONT_DEFAULT;
    std::int32_t justification = 0;
    std::int32_t reserved = 0;   // stored and read, used by nothing
    std::int32_t height = 0;     // line height: vertical justification and fitting
    std::int32_t fixedWidth = 0; // advance of every glyph with GFX_FONT_FIXEDWIDTH
    std::int32_t foreground = 255;
    std::int32_t background = 0;
    std::int32_t baseline = 0; // from the top of a line to its baseline
    IntPoint2 scale{GFX_FONT_UNIT_SCALE, GFX_FONT_UNIT_SCALE}; // 16.16, x and y
    std::int32_t spacing = 0;                                  // extra pixels after every glyph
    std::unique_ptr<GFXPalette> palette;                       // optional, owned

    GFXFont() = default;
    GFXFont(const GFXFont&) = delete;
    GFXFont& operator=(const GFXFont&) = delete;

    // A new font loaded from a file or read from a stream; null when that fails.
    [[nodiscard]] static std::unique_ptr<GFXFont> create(const char* in_fileName);
    [[nodiscard]] static std::unique_ptr<GFXFont> create(StreamIO* in_stream);

    // Reads the file; a failure is a warning naming it.
    [[nodiscard]] bool load(const char* in_fileName);
    // Reads an engine font file into this font (which is not emptied first: a file without a
    // palette keeps the one the font holds). True when the file held at least one glyph.
    [[nodiscard]] bool read(StreamIO& in_stream);
    // Writes an engine font file; true when the stream reports no error afterwards. By name,
    // a failure is a warning naming the file.
    [[nodiscard]] bool write(const char* in_fileName);
    [[nodiscard]] bool write(StreamIO& in_stream);
    // The outer size field of the file form.
    std::int32_t getSaveSize() const;

    // The width of a string ending with code 0, scaled: the glyph advances minus one spacing.
    int getStringWidth(const void* in_text) const;
    // The greatest glyph height of a string, scaled; 0 for an empty string.
    int getStringHeight(const void* in_text) const;

    // Recolourable fonts only: every glyph pixel that is not 0 becomes in_color. A background
    // that is not 0 is recoloured too, so the foreground is set first.
    void setForegroundColor(int in_color);
    // Recolourable fonts only: every glyph pixel of the current background becomes in_color.
    void setBackgroundColor(int in_color);
    // Replaces every glyph pixel p by in_table[p] (256 entries); the background becomes 0.
    void remapColors(const std::uint8_t* in_table);

    // The glyph of a code and its vertical offset; null, after the index lookup's fatal
    // assertion, for a code the font has no glyph for, and null for an empty entry.
    const GFXBitmap* glyphOf(int in_code, std::int32_t* out_yOffset) const;
    // The width of a string before scaling, as getStringWidth sums it.
    std::int64_t unscaledWidth(const void* in_text) const;
    // Code i of a string, 8- or 16-bit as the font's flags say.
    int codeAt(const void* in_text, std::int64_t in_i) const;

private:
    [[nodiscard]] bool readHead(StreamIO& in_stream, class GFXChunkReader& io_chunks);
    void recolor(std::uint8_t in_key, std::uint8_t in_color, bool in_matching);
};

// Slot 26: draws a string with the top of its line at in_at. Sets lastRect to the union of
// the glyph draws' rectangles ((9999, 9999)-(-1, -1) when nothing was drawn) and returns its
// right edge.
int GFXDrawText_p(GFXSurface* surface, GFXFont* font, const IntPoint2* at, const void* text);
// Slot 27: draws a string justified in in_box as the font's justification says, scaled to fit
// it with GFX_JUST_FIT (the font's scale is restored afterwards). The result of slot 26.
int GFXDrawText_r(GFXSurface* surface, GFXFont* font, const IntRect* box, const void* text);
