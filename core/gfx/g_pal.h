// The 256 colours of the 8-bit drawing system with the lookups that make palettized shading
// and blending possible: a shade map (colour by shade row and haze level) and translucency
// tables (colour of one colour drawn over another, per level). The palette begins with the
// layout of a logical palette, so it can be handed to CreatePalette as it is. Read from and
// written to engine palette files ("QPAL") and RIFF "PAL " files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gditypes.h"

class StreamIO;

constexpr int GFX_PAL_NUM_ENTRIES = 256;
constexpr WORD GFX_PAL_VERSION = 0x300;

// Read flags: none has a meaning; both forms are read as they come.
constexpr int GFX_PAL_READ_DEFAULT = 0;
// Write flags: bit 31 writes the RIFF form instead of the engine form.
constexpr int GFX_PAL_WRITE_ENGINE = 0;
constexpr int GFX_PAL_WRITE_MSPAL = static_cast<int>(0x80000000u);

class GFXPalette
{
public:
    // Laid out as a LOGPALETTE with 256 entries.
    WORD palVersion;
    WORD palNumEntries; // entries in use: 256 but after a RIFF palette with fewer
    PALETTEENTRY palPalEntry[GFX_PAL_NUM_ENTRIES];

    std::int32_t shadeShift;        // 1 << shadeShift shade rows per haze level
    std::int32_t hazeShift;         // 1 << hazeShift haze levels
    std::int32_t hazeLevel;         // haze level getShadeMap selects; 0 after every read
    std::int32_t transFirst;        // first source colour the file's tables cover
    std::int32_t transCount;        // source colours per level in the file's tables
    std::int32_t currentTransLevel; // level of 2D drawing; 0 draws opaquely
    std::int32_t transLevels;       // levels L: 0 opaque, L - 1 invisible, tables for 1 to L - 2

    // Row s of haze level h at shadeMap + ((h << shadeShift) + s) * 256; null without a map.
    std::uint8_t* shadeMap;
    // Levels 1 to L - 2, each a full 256 x 256 table: byte src * 256 + dest is src drawn over
    // dest. Rows of sources the file does not cover hold the source itself. 2D drawing uses
    // the first level. Null without tables.
    std::uint8_t* transTable;

    // All entries black, no shade map, no tables.
    GFXPalette();
    GFXPalette(const GFXPalette&) = delete;
    GFXPalette& operator=(const GFXPalette&) = delete;
    ~GFXPalette();

    // The palette seen as the LOGPALETTE it begins with, for CreatePalette.
    LOGPALETTE* getLogPalette() { return reinterpret_cast<LOGPALETTE*>(this); }

    // A new palette of 256 entries; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<GFXPalette> create(const PALETTEENTRY* in_entries);
    // The same from packed 0x00RRGGBB values (see setEntriesRGB).
    [[nodiscard]] static std::unique_ptr<GFXPalette> create(const std::int32_t* in_rgb);
    // A palette read from a file (flags 0) or a stream; null when the read fails.
    [[nodiscard]] static std::unique_ptr<GFXPalette> load(const char* in_fileName);
    [[nodiscard]] static std::unique_ptr<GFXPalette> load(StreamIO* in_stream, int in_flags);

    // Reads an engine or RIFF palette; true on success. A read that fails part way keeps
    // the entries it got but no shade map or tables.
    [[nodiscard]] bool read(const char* in_fileName, int in_flags);
    [[nodiscard]] bool read(StreamIO& in_stream, int in_flags);
    // Writes the engine form, or the RIFF form with GFX_PAL_WRITE_MSPAL; true when the stream
    // reports no error afterwards.
    [[nodiscard]] bool write(const char* in_fileName, int in_flags);
    [[nodiscard]] bool write(StreamIO& in_stream, int in_flags);
    // The RIFF halves. readMSPal takes a stream at "RIFF" or just behind "RIFF" and its size.
    [[nodiscard]] bool readMSPal(StreamIO& in_stream, int in_flags);
    [[nodiscard]] bool writeMSPal(StreamIO& in_stream, int in_flags);
    // The outer size field of the engine form: 4 more than the bytes that follow it.
    std::int32_t getSaveSize() const;

    // Copy palNumEntries entries in or out.
    void setEntries(const PALETTEENTRY* in_entries);
    void getEntries(PALETTEENTRY* out_entries) const;
    // All 256 entries from 0x00RRGGBB values (an RGBQUAD read as a little-endian int32),
    // flagged PC_NOCOLLAPSE.
    void setEntriesRGB(const std::int32_t* in_rgb);
    // All 256 entries as RGBQUADs (blue, green, red, 0).
    void getRGBQuads(RGBQUAD* out_quads) const;
    // The index from 10 to 244 nearest to a colour with red in bits 0-7, green in 8-15 and
    // blue in 16-23; the lowest of equally near indices.
    int getNearestColor(std::int32_t in_rgb) const;

    int getShadeMax() const { return (1 << shadeShift) - 1; }
    int getHazeMax() const { return (1 << hazeShift) - 1; }
    // The shade row of a 16.16 intensity (0 to 0x10000) at the current haze level; a fatal
    // assertion (and null) without a shade map.
    std::uint8_t* getShadeMap(int in_shade) const;
    // The 256 x 256 table of a level from 1 to transLevels - 2, so that table[src * 256 + dest]
    // is src over dest; a fatal assertion (and null) for any other level.
    std::uint8_t* getTransTblAddr(int in_level) const;

private:
    void freeTables();
    [[nodiscard]] bool readChunks(StreamIO& in_stream, int in_flags);
    [[nodiscard]] bool readHead(StreamIO& in_stream, class GFXChunkReader& io_chunks);
    [[nodiscard]] bool readData(StreamIO& in_stream, std::int32_t in_size);
    [[nodiscard]] bool readEntries(StreamIO& in_stream, int in_count);
    [[nodiscard]] bool readShadeMap(StreamIO& in_stream, std::int32_t in_size);
    [[nodiscard]] bool readTransTables(StreamIO& in_stream, std::int32_t in_size);
    [[nodiscard]] bool buildTransLookup();
    std::int64_t shadeMapSize() const;
    std::int64_t transFileSize() const;

    // The palette owns all three blocks; shadeMap and transTable point into the first two.
    std::unique_ptr<std::uint8_t[]> fpShadeBlock;
    std::unique_ptr<std::uint8_t[]> fpTransBlock;
    // The tables as the file holds them (transCount rows per level from transFirst), kept to
    // be written back unchanged.
    std::unique_ptr<std::uint8_t[]> fpTransFileBlock;
};
