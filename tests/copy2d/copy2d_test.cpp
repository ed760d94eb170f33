// The 2D copiers and fills: every one over row alignments 0-7 and lengths 1-17 on a guarded
// surface, against a per-pixel reference with an asymmetric translucency table; transparent
// runs of every length 0-40 at every alignment; the flip, the stretch steps, clipped
// stretches as slices of the unclipped ones, and the leftward stretch along a raster list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "copy2d.h"
#include "g_bitmap_files.h"
#include "g_pal.h"
#include "memstream.h"
#include "guardedsurface.h"
#include "rbuild.h"

namespace
{

constexpr int kSrcStride = 32;

// A source with zeros in it (every fifth column) for the transparent rule.
std::vector<std::uint8_t> makeSource()
{
    // Eight rows of 32 bytes, of which the tests here read rows 0 and 1. Every fifth column is
    // zero and the other bytes vary with x and y, so each drawn row gives the transparent copiers
    // both kinds of byte. For example, row 1 holds 0 at column 5 and 6 * 7 + 13 + 1 = 56 at column
    // 6.
    std::vector<std::uint8_t> s(kSrcStride * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < kSrcStride; ++x)
            s[y * kSrcStride + x] = x % 5 == 0 ? 0 : std::uint8_t(x * 7 + y * 13 + 1);
    return s;
}

// Entry a + 3d: swapping source and destination gives other bytes.
std::vector<std::uint8_t> makeAsymmetricTable()
{
    // Indexed as [source * 256 + destination] and holding source + 3 * destination, wrapping at
    // 256. For s = 2, d = 1 the entry is 5, while s = 1, d = 2 gives 7. A copier that swaps the
    // two operands when it indexes the table therefore gives other bytes and fails.
    std::vector<std::uint8_t> t(256 * 256);
    for (int a = 0; a < 256; ++a)
        for (int d = 0; d < 256; ++d)
            t[a * 256 + d] = std::uint8_t(a + 3 * d);
    return t;
}

enum class Rule
{
    opaque,
    transparent,
    translucent
};

// The per-pixel reference: opaque takes the source, transparent keeps the destination only where
// the source byte is 0, and translucent looks up the table with the source as the high index. The
// final return is reached only for a value outside the three enumerators.
std::uint8_t expected(Rule rule, std::uint8_t s, std::uint8_t d, const std::vector<std::uint8_t>& t)
{
    switch (rule)
    {
    case Rule::opaque:
        return s;
    case Rule::transparent:
        return s ? s : d;
    case Rule::translucent:
        return t[s * 256 + d];
    }
    return 0;
}

// A 24 x 3 guarded surface, locked as it is built and filled with a fixed pattern. Two Surfaces
// built alike hold the same bytes, so a fresh one serves as the before image. Row 2 is never
// drawn, so it shows whether a copy stops after kRows rows.
struct Surface
{
    static constexpr int kWidth = 24;
    GuardedSurface g{kWidth, 3};
    Surface()
    {
        g.lockSurface();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixel(x, y) = std::uint8_t(x * 5 + y * 11 + 2); // destination pattern
    }
    // Rows are addressed through the surface's own stride, which the code does not tie to kWidth,
    // so the skips passed to the copiers are derived from stride() rather than from kWidth.
    std::uint8_t& pixel(int x, int y) { return g.getAddress()[y * g.getStride() + x]; }
    std::uint8_t* at(int x, int y) { return g.getAddress() + y * g.getStride() + x; }
    int stride() { return g.getStride(); }
};

// One copier or fill drawing rows x len at column align of rows 0-1, reading source pixel
// (i, y) for destination (align + i, y); fills read the colour 0x9C as their source.
struct Copier
{
    // The copier's name, printed with every failure.
    const char* name;
    Rule rule;
    // True for the fills. They read no source, so the reference uses kFillColour for every drawn
    // pixel.
    bool fill;
    // Draws one case. The raster list passed in comes from the test's pool and is filled again by
    // each raster copier before it draws.
    std::function<void(Surface&, int align, int len, const std::uint8_t* src,
                       const std::uint8_t* table, GFXRasterList* list)>
        draw;
};

// Every copier and fill draws rows 0 and 1 only.
constexpr int kRows = 2;
constexpr std::uint8_t kFillColour = 0x9C;

std::vector<Copier> copiers()
{
    using S = Surface;
    using P = const std::uint8_t*;
    using L = GFXRasterList*;
    // Builds kRows rasters at column align through buildBitmapRasters and then points the list's
    // first at the pool's start, so the copiers walk the rasters from the first. It also calls
    // setSUInt(1), which the scaled variant does not do.
    auto rows = [](L list, int align, int len)
    {
        buildBitmapRasters(list, kRows, align, len - 1, 0, 0, 1);
        list->first = list->pool;
        list->setSUInt(1);
    };
    // The same as rows, except that buildBitmapRasters gets 1 << 16 as its last argument where
    // rows passes 1, and setSUInt is not called. The scaled raster copiers take their sizes as
    // their own arguments.
    auto scaledRows = [](L list, int align, int len)
    {
        buildBitmapRasters(list, kRows, align, len - 1, 0, 0, 1 << 16);
        list->first = list->pool;
    };
    // Sixteen entries. Each rectangle copier gets source skip kSrcStride - n and destination skip
    // stride - n, the bytes passed over between the end of one row and the start of the next.
    // Where a trailing 0 appears, it is the flag argument that the flip test sets to
    // GFX_COPY_FLIP_X.
    return {
        {"copyBitmapRect", Rule::opaque, false,
         [](S& s, int a, int n, P src, P, L)
         { copyBitmapRect(s.at(a, 0), src, n, kRows, kSrcStride - n, s.stride() - n, 0); }},
        {"copyBitmapRectTransparent", Rule::transparent, false,
         [](S& s, int a, int n, P src, P, L) {
             copyBitmapRectTransparent(s.at(a, 0), src, n, kRows, kSrcStride - n, s.stride() - n,
                                       0);
         }},
        {"copyBitmapRectForward", Rule::opaque, false,
         [](S& s, int a, int n, P src, P, L)
         { copyBitmapRectForward(s.at(a, 0), src, n, kRows, kSrcStride - n, s.stride() - n); }},
        {"copyBitmapRectForwardTransparent", Rule::transparent, false,
         [](S& s, int a, int n, P src, P, L) {
             copyBitmapRectForwardTransparent(s.at(a, 0), src, n, kRows, kSrcStride - n,
                                              s.stride() - n);
         }},
        {"copyBitmapRectTranslucent", Rule::translucent, false,
         [](S& s, int a, int n, P src, P t, L) {
             copyBitmapRectTranslucent(s.at(a, 0), src, n, kRows, kSrcStride - n, s.stride() - n, 0,
                                       t);
         }},
        {"copyBitmapScaled", Rule::opaque, false,
         [](S& s, int a, int n, P src, P, L)
         {
             // Source, destination and stretch are all n x kRows with no clip and no mirror. The
             // stretch is one to one, so the plain copy rule applies.
             copyBitmapScaled(src, kSrcStride, n, kRows, s.at(a, 0), s.stride() - n, n, kRows, n,
                              kRows, 0, 0, 0);
         }},
        {"copyBitmapScaledTransparent", Rule::transparent, false,
         [](S& s, int a, int n, P src, P, L)
         {
             copyBitmapScaledTransparent(src, kSrcStride, n, kRows, s.at(a, 0), s.stride() - n, n,
                                         kRows, n, kRows, 0, 0, 0);
         }},
        {"copyBitmapScaledTranslucent", Rule::translucent, false,
         [](S& s, int a, int n, P src, P t, L)
         {
             copyBitmapScaledTranslucent(src, kSrcStride, n, kRows, s.at(a, 0), s.stride() - n, n,
                                         kRows, n, kRows, 0, 0, 0, t);
         }},
        {"copyRasterBitmap", Rule::opaque, false,
         [rows](S& s, int a, int n, P src, P, L l)
         {
             // The raster copiers get the surface's top-left corner and its full stride, because
             // the rasters carry the column and row positions.
             rows(l, a, n);
             copyRasterBitmap(l, s.at(0, 0), s.stride(), src, kSrcStride);
         }},
        {"copyRasterBitmapTransparent", Rule::transparent, false,
         [rows](S& s, int a, int n, P src, P, L l)
         {
             rows(l, a, n);
             copyRasterBitmapTransparent(l, s.at(0, 0), s.stride(), src, kSrcStride);
         }},
        {"copyRasterBitmapTranslucent", Rule::translucent, false,
         [rows](S& s, int a, int n, P src, P t, L l)
         {
             rows(l, a, n);
             copyRasterBitmapTranslucent(l, s.at(0, 0), s.stride(), src, kSrcStride, t);
         }},
        {"copyRasterBitmapScaled", Rule::opaque, false,
         [scaledRows](S& s, int a, int n, P src, P, L l)
         {
             scaledRows(l, a, n);
             // Source and destination sizes are equal here. The last argument is 1, while the
             // leftward stretch test passes -1 and gets the row reversed.
             copyRasterBitmapScaled(l, s.at(0, 0), s.stride(), src, kSrcStride, n, n, kRows, kRows,
                                    1);
         }},
        {"copyRasterBitmapScaledTransparent", Rule::transparent, false,
         [scaledRows](S& s, int a, int n, P src, P, L l)
         {
             scaledRows(l, a, n);
             copyRasterBitmapScaledTransparent(l, s.at(0, 0), s.stride(), src, kSrcStride, n, n,
                                               kRows, kRows, 1);
         }},
        {"copyRasterBitmapScaledTranslucent", Rule::translucent, false,
         [scaledRows](S& s, int a, int n, P src, P t, L l)
         {
             scaledRows(l, a, n);
             copyRasterBitmapScaledTranslucent(l, s.at(0, 0), s.stride(), src, kSrcStride, n, n,
                                               kRows, kRows, 1, t);
         }},
        {"fillRect", Rule::opaque, true,
         [](S& s, int a, int n, P, P, L)
         { fillRect(s.at(a, 0), s.stride() - n, kRows, n, kFillColour); }},
        {"fillRectTranslucent", Rule::translucent, true,
         [](S& s, int a, int n, P, P t, L)
         { fillRectTranslucent(s.at(a, 0), s.stride() - n, kRows, n, kFillColour, t); }},
    };
}

TEST(Copy2d, EveryCopierAndFillOverAlignmentsAndLengths)
{
    const std::vector<std::uint8_t> src = makeSource();
    const std::vector<std::uint8_t> table = makeAsymmetricTable();
    // Eight rasters are shared by all cases. Only kRows of them are built per case, and they are
    // rebuilt each time.
    std::vector<GFXRaster> pool(8);
    for (const Copier& c : copiers())
        // Up to 17 wide at every alignment of an 8-byte word: the small rows, moved as two
        // overlapping fixed-size pieces, and the first width past them; the widest run ends
        // at the guarded row end.
        for (int align = 0; align < 8; ++align)
            for (int len = 1; len <= 17 && align + len <= Surface::kWidth; ++len)
            {
                // Fresh surfaces for each case, so that damage from one case cannot carry into the
                // next case's expected bytes.
                Surface s;
                Surface before;
                GFXRasterList list{};
                list.pool = pool.data();
                list.maxRasters = 8;
                c.draw(s, align, len, src.data(), table.data(), &list);
                const std::string what = std::string(c.name) + " align " + std::to_string(align) +
                                         " len " + std::to_string(len);
                // The guards are checked first, so a write outside the surface is reported as such
                // rather than as a wrong pixel.
                ASSERT_TRUE(s.g.guardsIntact()) << what;
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < Surface::kWidth; ++x)
                    {
                        const bool drawn = y < kRows && x >= align && x < align + len;
                        const std::uint8_t d = before.pixel(x, y);
                        // For an undrawn pixel, sv is never used, because the expected value there
                        // is d. For example, a translucent fill at align 0 reaching (3, 1) has d =
                        // 3 * 5 + 11 + 2 = 28 and expects table[0x9C * 256 + 28] = 156 + 84 = 240.
                        const std::uint8_t sv =
                            c.fill || !drawn ? kFillColour : src[y * kSrcStride + (x - align)];
                        ASSERT_EQ(s.pixel(x, y), drawn ? expected(c.rule, sv, d, table) : d)
                            << what << " at " << x << "," << y;
                    }
            }
}

TEST(Copy2d, FlipInXCopiesEachRowReversed)
{
    const std::vector<std::uint8_t> src = makeSource();
    const std::vector<std::uint8_t> table = makeAsymmetricTable();
    for (int len : {1, 3, 11})
    {
        Surface a, b, c, before;
        // The source starts at the row's right end and walks leftward.
        const std::uint8_t* end = src.data() + len - 1;
        // Reading right to left, the source pointer ends one row's length left of where it began.
        // Adding kSrcStride + len then reaches the next row's last column. For len 3: start at 2,
        // end at -1, and -1 + 35 = 34, which is row 1, column 2.
        const int srcSkip = kSrcStride + len;
        copyBitmapRect(a.at(1, 0), end, len, kRows, srcSkip, a.stride() - len, GFX_COPY_FLIP_X);
        copyBitmapRectTransparent(b.at(1, 0), end, len, kRows, srcSkip, b.stride() - len,
                                  GFX_COPY_FLIP_X);
        copyBitmapRectTranslucent(c.at(1, 0), end, len, kRows, srcSkip, c.stride() - len,
                                  GFX_COPY_FLIP_X, table.data());
        for (int y = 0; y < kRows; ++y)
            for (int i = 0; i < len; ++i)
            {
                // Destination column 1 + i takes source column len - 1 - i in both rows.
                const std::uint8_t sv = src[y * kSrcStride + len - 1 - i];
                const std::uint8_t d = before.pixel(1 + i, y);
                EXPECT_EQ(a.pixel(1 + i, y), sv);
                EXPECT_EQ(b.pixel(1 + i, y), expected(Rule::transparent, sv, d, table));
                EXPECT_EQ(c.pixel(1 + i, y), expected(Rule::translucent, sv, d, table));
            }
        EXPECT_TRUE(a.g.guardsIntact() && b.g.guardsIntact() && c.g.guardsIntact());
    }
}

// Source rows for the transparent run: words of 8 that are all zeros, none, or mixed, so that
// the 16-pixel groups and the 8-pixel tail words take each of their ways.
std::vector<std::uint8_t> transparentRunSource(int pattern)
{
    // 64 bytes is enough for the largest read, source offset 7 plus a run of 40.
    std::vector<std::uint8_t> src(64);
    for (int i = 0; i < 64; ++i)
    {
        const int word = i / 8;
        switch (pattern)
        {
        case 0: // scattered zeros
            src[i] = (i * 5 + 3) % 7 == 0 ? 0 : std::uint8_t(100 + i);
            break;
        case 1: // whole words of zeros between whole words of colours
            // Pattern 1: the sum of the 8-byte word index and the 4-byte half index decides the
            // zeros, giving zero half-words, zero whole words and colour words.
            src[i] = (word + i / 4) % 3 == 0 ? 0 : std::uint8_t(0x80 + i);
            break;
        default: // one zero per word, at a position that moves, and bytes with bit 7 set
            // Pattern 2: word w has its single zero at position w, and the other bytes alternate
            // 0x01 and 0x80.
            src[i] = i % 8 == word % 8 ? 0 : std::uint8_t(i % 2 ? 0x80 : 0x01);
            break;
        }
    }
    return src;
}

// Runs of every length 0-40 at every destination alignment of a 16-byte group and source
// offsets that differ from it, on a guarded row, against the plain rule byte by byte.
TEST(Copy2d, TransparentRunsOfEveryLengthAndAlignmentMatchThePlainRule)
{
    // Wide enough for alignment 15 plus a run of 40, so every run lies inside the guarded row.
    constexpr int kWidth = 64;
    for (int pattern = 0; pattern < 3; ++pattern)
    {
        const std::vector<std::uint8_t> src = transparentRunSource(pattern);
        for (int len = 0; len <= 40; ++len)
            for (int align = 0; align < 16; ++align)
                for (int srcOffset : {0, 1, 7})
                    for (const bool forward : {false, true})
                    {
                        GuardedSurface g(kWidth, 1);
                        g.lockSurface();
                        std::uint8_t* row = g.getAddress();
                        for (int x = 0; x < kWidth; ++x)
                            row[x] = std::uint8_t(x * 3 + 1);
                        // The expected row is built by the plain rule before the copy runs. For
                        // len 0 it stays equal to the row, so a zero-length run must write
                        // nothing.
                        std::vector<std::uint8_t> want(row, row + kWidth);
                        for (int i = 0; i < len; ++i)
                            if (src[srcOffset + i] != 0)
                                want[align + i] = src[srcOffset + i];
                        // The forward variant takes no flag argument; the other gets 0.
                        if (forward)
                            copyBitmapRectForwardTransparent(row + align, src.data() + srcOffset,
                                                             len, 1, 0, 0);
                        else
                            copyBitmapRectTransparent(row + align, src.data() + srcOffset, len, 1,
                                                      0, 0, 0);
                        const std::vector<std::uint8_t> got(row, row + kWidth);
                        ASSERT_TRUE(g.guardsIntact())
                            << "len " << len << " align " << align << " pattern " << pattern;
                        ASSERT_EQ(got, want)
                            << "len " << len << " align " << align << " source offset " << srcOffset
                            << " pattern " << pattern << (forward ? " forward" : "");
                    }
    }
}

TEST(Copy2d, AllZeroBitmapTransparentLeavesTranslucentTranslates)
{
    // Every byte is zero. The transparent copy must leave the destination as it is, while the
    // translucent copy still looks up table[0 * 256 + d] = 3 * d mod 256. For example, the pixel
    // at (0, 0) holds 2 and becomes 6.
    const std::vector<std::uint8_t> zeros(kSrcStride * 4, 0);
    const std::vector<std::uint8_t> table = makeAsymmetricTable();
    Surface t, l, before;
    copyBitmapRectTransparent(t.at(0, 0), zeros.data(), 9, kRows, kSrcStride - 9, t.stride() - 9,
                              0);
    copyBitmapRectTranslucent(l.at(0, 0), zeros.data(), 9, kRows, kSrcStride - 9, l.stride() - 9, 0,
                              table.data());
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < 9; ++x)
        {
            EXPECT_EQ(t.pixel(x, y), before.pixel(x, y));
            EXPECT_EQ(l.pixel(x, y), table[before.pixel(x, y)]);
        }
}

// Through a palette read from its bytes, whose tables cover sources 16 to 47 only: covered
// sources come from the file's rows, the others draw as themselves.
TEST(Copy2d, TranslucentCopiesReadThePalettesLevelTable)
{
    MemoryStream stream(
        gfxfiles::palFile({.trans = true, .transFirst = 16, .transCount = 32, .transLevels = 3}));
    std::unique_ptr<GFXPalette> pal = GFXPalette::load(&stream, 0);
    ASSERT_NE(pal, nullptr);
    // The table for level 1 of the loaded palette. It must exist, since the file asks for 3
    // levels.
    const std::uint8_t* table = pal->getTransTblAddr(1);
    ASSERT_NE(table, nullptr);
    // The first and last covered sources (16 and 47), then one source below the range and one
    // above it.
    const std::uint8_t src[4] = {16, 47, 5, 200};
    Surface a, f, before;
    copyBitmapRectTranslucent(a.at(0, 0), src, 4, 1, 0, 0, 0, table);
    // A translucent fill of colour 17 reads row 17 - 16 = 1 of the file's table for every pixel.
    fillRectTranslucent(f.at(0, 0), 0, 1, 4, 17, table);
    for (int i = 0; i < 4; ++i)
    {
        const std::uint8_t d = before.pixel(i, 0);
        const std::uint8_t want = src[i] >= 16 && src[i] < 48
                                      ? gfxfiles::transByte(std::size_t(src[i] - 16) * 256 + d)
                                      : src[i];
        EXPECT_EQ(a.pixel(i, 0), want) << i;
        EXPECT_EQ(f.pixel(i, 0), gfxfiles::transByte(std::size_t(1) * 256 + d)) << i;
    }
}

// ---- Stretches ----

// The source columns a stretched copy of one row reads, through a source whose byte i is i.
std::vector<int> stretchedColumns(int W, int Dx, int skip, int cols, int mirror = 0)
{
    // Source byte i holds i, so each destination byte names the source column it was read from.
    std::vector<std::uint8_t> src(64);
    for (int i = 0; i < 64; ++i)
        src[i] = std::uint8_t(i);
    // 0xEE marks bytes the copy did not write. It cannot be mistaken for a column, since every
    // column is below 64.
    std::vector<std::uint8_t> dst(64, 0xEE);
    const int start = skip * W / Dx; // where the clip puts the first drawn pixel's source
    // When mirrored, the copy starts at the right end of the cols-wide run and moves leftward. The
    // readback reverses it, so out[i] is the i-th pixel drawn.
    std::uint8_t* d = mirror ? dst.data() + cols - 1 : dst.data();
    // Arguments: source width W and 1 row; destination skip 0, cols wide and 1 row; stretch Dx x
    // 1; horizontal clip skip and vertical clip skip 0; mirror flag.
    copyBitmapScaled(src.data() + start, 64, W, 1, d, 0, cols, 1, Dx, 1, skip, 0, mirror);
    std::vector<int> out;
    for (int i = 0; i < cols; ++i)
        out.push_back(mirror ? dst[cols - 1 - i] : dst[i]);
    return out;
}

TEST(Copy2dStretch, ColumnSteps)
{
    // Four source columns over twelve pixels are not split into even thirds: column 0 fills four
    // pixels and column 3 only two.
    EXPECT_EQ(stretchedColumns(4, 12, 0, 12),
              (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3}));
    EXPECT_EQ(stretchedColumns(6, 6, 0, 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // A shrink from 8 to 4 takes every second column.
    EXPECT_EQ(stretchedColumns(8, 4, 0, 4), (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(stretchedColumns(3, 6, 0, 6), (std::vector<int>{0, 0, 1, 1, 2, 2}));
    // Mirrored: written from the right end leftward, the source still left to right.
    EXPECT_EQ(stretchedColumns(4, 12, 0, 12, GFX_COPY_FLIP_X),
              (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3}));
}

TEST(Copy2dStretch, ClippedStretchIsTheSliceOfTheUnclipped)
{
    struct Case
    {
        int W, Dx;
    };
    for (const Case c :
         {Case{4, 12}, Case{5, 13}, Case{7, 3}, Case{10, 20}, Case{9, 9}, Case{3, 31}})
    {
        // Each clipped run must match the unclipped run from skip onward, and no column may reach
        // W, which would read past the source row. The cases include growth, shrink (7 to 3), one
        // to one and a large growth (3 to 31).
        const std::vector<int> whole = stretchedColumns(c.W, c.Dx, 0, c.Dx);
        for (int skip = 0; skip < c.Dx; ++skip)
            for (int cols = 1; skip + cols <= c.Dx; ++cols)
            {
                const std::vector<int> part = stretchedColumns(c.W, c.Dx, skip, cols);
                const std::vector<int> slice(whole.begin() + skip, whole.begin() + skip + cols);
                ASSERT_EQ(part, slice) << c.W << "->" << c.Dx << " skip " << skip;
                for (int v : part)
                    ASSERT_LT(v, c.W);
            }
    }
    // Rows: a 4-row bitmap stretched to 12 rows, the top 3 rows clipped.
    std::vector<std::uint8_t> src(4 * 4);
    // Every byte of row y holds y, so each destination byte names the source row it came from.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src[y * 4 + x] = std::uint8_t(y);
    std::vector<std::uint8_t> whole(12), part(9);
    copyBitmapScaled(src.data(), 4, 1, 4, whole.data(), 0, 1, 12, 1, 12, 0, 0, 0);
    // Three of twelve rows are clipped. The source starts at row 3 * 4 / 12 = 1, and the copy is
    // told skip 3 so that it keeps the unclipped stepping.
    copyBitmapScaled(src.data() + 4 * (3 * 4 / 12), 4, 1, 4, part.data(), 0, 1, 9, 1, 12, 0, 3, 0);
    EXPECT_EQ(part, std::vector<std::uint8_t>(whole.begin() + 3, whole.end()));
}

TEST(Copy2dStretch, LeftwardRasterStretchStaysInTheRow)
{
    std::vector<std::uint8_t> src = {10, 11, 12, 13};
    std::vector<GFXRaster> pool(1);
    GFXRasterList list{};
    list.pool = pool.data();
    list.maxRasters = 1;
    // One raster over a 4-byte row; 3 << 16 is passed as buildBitmapRasters' fifth argument.
    buildBitmapRasters(&list, 1, 0, 3, 3 << 16, 0, 0);
    list.first = pool.data();
    // The destination holds exactly the row's four bytes, so the expected vector shows every byte
    // the copy wrote.
    std::vector<std::uint8_t> dst(4, 0);
    // The final -1 draws the row right to left, so source byte 13 lands first in column 0.
    copyRasterBitmapScaled(&list, dst.data(), 4, src.data(), 4, 4, 4, 1, 1, -1);
    EXPECT_EQ(dst, (std::vector<std::uint8_t>{13, 12, 11, 10}));
}

TEST(Copy2d, RemapRunTranslatesEachByte)
{
    std::vector<std::uint8_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = std::uint8_t(255 - i);
    std::vector<std::uint8_t> run = {0, 1, 2, 200, 9};
    // Three bytes starting at index 1 go through 255 - i: 1 to 254, 2 to 253 and 200 to 55. Bytes
    // 0 and 4 stay as they were, showing that the run stops at its count.
    remapRun(run.data() + 1, 3, table.data());
    EXPECT_EQ(run, (std::vector<std::uint8_t>{0, 254, 253, 55, 9}));
}

} // namespace
