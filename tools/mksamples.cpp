// Writes the files of samples/ with the project's own writers, so that a fresh clone has
// something to open: an engine palette with a shade map and translucency tables
// (sample.qpl), the same colours as a RIFF palette (sample.pal), a 64 x 64 texture bitmap
// (brick.bmp) and a material list with every material type on two detail levels
// (sample.zml) whose texture material names the bitmap.
//
// Build and run it with tools/mksamples.sh (it needs the libraries of build/normal).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "g_bitmap.h"
#include "g_chunk.h"
#include "g_pal.h"
#include "mledit.h"
#include "vx_init.h"
#include "vx_mat.h"

namespace
{

constexpr int SHADE_SHIFT = 4;  // 16 shade rows
constexpr int HAZE_SHIFT = 0;   // one haze level
constexpr int TRANS_LEVELS = 3; // opaque, one half-translucent table, invisible
constexpr int TEXTURE_SIZE = 64;

// The colours: the 20 static colours at 0-9 and 246-255, six hue ramps of 39 shades between.
std::vector<PALETTEENTRY> sampleColours()
{
    static const BYTE statics[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
    static const int hues[6][3] = {{255, 64, 32},  {255, 200, 40}, {60, 200, 60},
                                   {40, 160, 255}, {160, 80, 255}, {200, 200, 200}};
    std::vector<PALETTEENTRY> colours(256);
    for (int i = 0; i < 10; ++i)
        colours[i] = PALETTEENTRY{statics[i][0], statics[i][1], statics[i][2], 0};
    for (int i = 0; i < 10; ++i)
        colours[246 + i] =
            PALETTEENTRY{statics[10 + i][0], statics[10 + i][1], statics[10 + i][2], 0};
    for (int i = 10; i < 246; ++i)
    {
        const int ramp = (i - 10) / 40 % 6;
        const int step = (i - 10) % 40;
        auto shade = [&](int c) { return static_cast<BYTE>(c * (step + 1) / 40); };
        colours[i] =
            PALETTEENTRY{shade(hues[ramp][0]), shade(hues[ramp][1]), shade(hues[ramp][2]), 0};
    }
    return colours;
}

std::int32_t rgbOf(const PALETTEENTRY& e)
{
    return e.peRed | (e.peGreen << 8) | (e.peBlue << 16);
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void chunk(std::string& out, const char* tag, const std::string& body)
{
    out.append(tag, 4);
    put32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
}

// The palette's engine file as its reader takes it: colours, a shade map that darkens each
// colour towards black over the rows, and a table that mixes two colours half and half.
std::string paletteFile(const GFXPalette& colours)
{
    std::string data;
    for (const PALETTEENTRY& e : colours.palPalEntry)
    {
        data += static_cast<char>(e.peRed);
        data += static_cast<char>(e.peGreen);
        data += static_cast<char>(e.peBlue);
        data += static_cast<char>(e.peFlags);
    }
    std::string shades{static_cast<char>(SHADE_SHIFT), static_cast<char>(HAZE_SHIFT)};
    const int rows = 1 << SHADE_SHIFT;
    for (int s = 0; s < rows; ++s)
        for (const PALETTEENTRY& e : colours.palPalEntry)
        {
            auto dim = [&](int c) { return c * (s + 1) / rows; };
            shades += static_cast<char>(colours.getNearestColor(
                dim(e.peRed) | (dim(e.peGreen) << 8) | (dim(e.peBlue) << 16)));
        }
    std::string trans{0, static_cast<char>(255), static_cast<char>(TRANS_LEVELS)};
    for (const PALETTEENTRY& src : colours.palPalEntry)
        for (const PALETTEENTRY& dst : colours.palPalEntry)
        {
            auto mix = [](int a, int b) { return (a + b) / 2; };
            trans += static_cast<char>(colours.getNearestColor(
                mix(src.peRed, dst.peRed) | (mix(src.peGreen, dst.peGreen) << 8) |
                (mix(src.peBlue, dst.peBlue) << 16)));
        }
    std::string body;
    std::string head;
    put32(head, static_cast<std::uint32_t>(gfxHeadWord(3)));
    chunk(body, "head", head);
    chunk(body, "data", data);
    chunk(body, "qspl", shades);
    chunk(body, "qtpl", trans);
    std::string file;
    chunk(file, "QPAL", body);
    return file;
}

bool writeFile(const char* name, const std::string& bytes)
{
    FILE* f = std::fopen(name, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Bricks of two reds with grey mortar, in the palette's colours.
std::unique_ptr<GFXBitmap> brickTexture(const GFXPalette& palette)
{
    std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::create(TEXTURE_SIZE, TEXTURE_SIZE, 8);
    if (!bitmap)
        return nullptr;
    const int mortar = palette.getNearestColor(rgbOf(PALETTEENTRY{170, 170, 170, 0}));
    const int red = palette.getNearestColor(rgbOf(PALETTEENTRY{180, 50, 30, 0}));
    const int dark = palette.getNearestColor(rgbOf(PALETTEENTRY{120, 30, 20, 0}));
    for (int y = 0; y < TEXTURE_SIZE; ++y)
        for (int x = 0; x < TEXTURE_SIZE; ++x)
        {
            const int row = y / 16;
            const int shifted = (x + (row % 2) * 16) % TEXTURE_SIZE;
            const bool joint = y % 16 == 15 || shifted % 32 == 31;
            *bitmap->getAddress(x, y) =
                static_cast<std::uint8_t>(joint ? mortar : ((shifted / 32 + row) % 2 ? red : dark));
        }
    bitmap->palette = GFXPalette::create(palette.palPalEntry);
    return bitmap;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || chdir(argv[1]) != 0)
    {
        std::fprintf(stderr, "usage: mksamples <samples folder>\n");
        return 2;
    }
    const std::vector<PALETTEENTRY> entries = sampleColours();
    std::unique_ptr<GFXPalette> colours = GFXPalette::create(entries.data());
    GFXPalette palette;
    if (!colours || !writeFile("palette.tmp", paletteFile(*colours)) ||
        !palette.read("palette.tmp", 0) || unlink("palette.tmp") != 0)
        return std::fprintf(stderr, "mksamples: the palette did not build\n"), 1;
    if (!palette.write("sample.qpl", 0) || !palette.write("sample.pal", GFX_PAL_WRITE_MSPAL))
        return std::fprintf(stderr, "mksamples: the palettes were not written\n"), 1;

    std::unique_ptr<GFXBitmap> brick = brickTexture(palette);
    if (!brick || !brick->write("brick.bmp", GFX_BMP_WRITE_MSBITMAP))
        return std::fprintf(stderr, "mksamples: brick.bmp was not written\n"), 1;

    // The list through the editor's own document, as a user would build it.
    VXRegisterClasses();
    MaterialListEdit list;
    list.createNew(2);
    for (int i = 0; i < 3; ++i)
        list.appendMaterial();
    for (int level = 0; level < 2; ++level)
    {
        list.setDetailLevel(level);
        list.setCurrent(1);
        list.setPalette(VX_LIGHT_FLAT, level ? 120 : 187);
        list.setCurrent(2);
        list.setRGB(VX_LIGHT_SMOOTH, 255, level ? 200 : 128, 0);
        list.setCurrent(3);
        list.setTexture(level ? VX_LIGHT_UNLIT : VX_LIGHT_FLAT,
                        level ? VX_TEX_FLIPX | VX_TEX_ROTATE
                              : VX_TEX_TRANSPARENT | VX_TEX_PERSPECTIVE);
        list.setTextureName("brick.bmp");
    }
    list.setDetailLevel(0);
    list.setFileName("sample.zml", "sample.zml");
    if (!list.fSaveMaterialList())
        return std::fprintf(stderr, "mksamples: sample.zml was not written\n"), 1;
    return 0;
}
