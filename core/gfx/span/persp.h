// The perspective-correct span renderers: textured spans cut into runs, the true texture
// coordinates divided out at every run end and stepped linearly between, with constant or
// Gouraud shade, haze, transparency or translucency as the member's table entry says. Each
// fills the rasters of a finished list on the 8-bit surface whose pixel (0, 0) is at address,
// stride bytes between rows.
//
// Callers must clip: every non-empty span lies inside the surface, cnt is 0 or more, the
// texture is 256 x 256, and a shade map (with its shadeRows) or translucency table is present
// whenever the member reads it. The renderers check nothing but hold haze levels and shade
// rows inside the map's shadeRows, and never write to the list. Not reentrant.
#pragma once

#include <cstdint>
#include <vector>

#include "p_raster.h"

// ---- The members ----

// Steps su, sv, sw (and ss) from each raster; the Linear twins take them from the header.
void renderPersp(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearPersp(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
// Gouraud shade row of the span's haze block at the texel.
void renderPerspShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearPerspShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
// The texel; texel 0 leaves the destination alone.
void renderPerspTransparent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearPerspTransparent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
// Gouraud shade, texel 0 left alone.
void renderPerspTransparentShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearPerspTransparentShade(std::uint8_t* address, std::int32_t stride,
                                       GFXRasterList* list);
// The polygon's shade row (already in shadeMap) of the span's haze block at the texel.
void renderPerspConstShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearPerspConstShade(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
// Constant shade, texel 0 left alone.
void renderPerspTransparentConstShade(std::uint8_t* address, std::int32_t stride,
                                      GFXRasterList* list);
void renderLinearPerspTransparentConstShade(std::uint8_t* address, std::int32_t stride,
                                            GFXRasterList* list);
// transTable at texel * 256 + destination; texel 0 left alone, transparent or not.
void renderPerspTranslucent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);
void renderLinearPerspTranslucent(std::uint8_t* address, std::int32_t stride, GFXRasterList* list);

// ---- The family's program-wide state ----

constexpr std::int32_t GFX_PERSP_RUN = 24;      // the run length unless adaptive runs are on
constexpr std::int32_t GFX_PERSP_MIN_RUN = 4;   // shortest run a run table may give
constexpr std::int32_t GFX_PERSP_MAX_RUN = 512; // longest run, the last reciprocal entry

// Entry n serves a run of n pixels: n as a float, 1 / n rounded to a float, and n.
struct GFXPerspRecip
{
    float n;
    float recip;
    std::int32_t count;
};

// The reciprocal table, entries 0 to GFX_PERSP_MAX_RUN; entry 0 stays zero, the others are
// built on the first call of any member. Read only outside the renderers.
extern GFXPerspRecip perspRecipTable[GFX_PERSP_MAX_RUN + 1];
// Entries still to be built: GFX_PERSP_MAX_RUN at program start, 0 once built.
[[nodiscard]] std::int32_t perspRecipPending();
// How many times the table was built: 0 before the first call of any member, 1 after.
[[nodiscard]] std::int32_t perspRecipBuilds();

// A pair of a run table: a metric below threshold gives runs of runLength pixels.
struct GFXPerspRunPair
{
    std::int32_t threshold;
    std::int32_t runLength;
};

// The pairs searched while adaptive runs are on, and how many there are.
struct GFXPerspRunTable
{
    const GFXPerspRunPair* pairs;
    std::int32_t count;
};

// Adaptive run length off (0, the start value) or on; changed only by setPerspAdaptive.
extern std::int32_t perspAdaptive;
// The run table in use: the built-in pairs (4, 512), (5, 64), (6, 32), (100, 28) at program
// start; changed only by setPerspRunTable.
extern GFXPerspRunTable perspRunTable;

// Switches the adaptive run length on (non-zero) or off (0).
void setPerspAdaptive(std::int32_t on);
// Installs count pairs, searched in order while adaptive runs are on; the caller keeps them
// alive. False, and the table in use kept, when pairs is null, count is below 1 or a run
// length lies outside GFX_PERSP_MIN_RUN .. GFX_PERSP_MAX_RUN.
[[nodiscard]] bool setPerspRunTable(const GFXPerspRunPair* pairs, std::int32_t count);
// The run length a call on list uses: GFX_PERSP_RUN, or with adaptive runs on the first pair
// whose threshold exceeds |header sw| * 2^24 (rounded), GFX_PERSP_RUN when none does.
[[nodiscard]] std::int32_t perspRunLength(const GFXRasterList* list);

// ---- The runs of one span ----

// One run as the pixel loop takes it: n pixels from 8.16 u, v stepping du, dv.
struct GFXPerspRunValues
{
    std::int32_t n;
    std::uint32_t u, v, du, dv;
};

enum class GFXPerspPrecision
{
    fast,     // as the renderers work: double precision wherever it rounds as extended would
    extended, // extended precision throughout
};

// The runs of raster r's span with steps su, sv, sw and runs of run pixels, computed as the
// renderers compute them (the reciprocal table built first if need be), appended to out.
// Answers how many runs came from extended precision.
std::int32_t perspSpanRuns(const GFXRaster& r, float su, float sv, float sw, std::int32_t run,
                           GFXPerspPrecision precision, std::vector<GFXPerspRunValues>& out);

// How the renderers plan spans of one run: as chosen on the first call of any member (four at
// a time with 256-bit vectors where the processor has them), or one at a time, as on every
// x86-64.
enum class GFXPerspPlanning
{
    chosen,
    narrow,
};

// Whether spans of one run are planned four at a time with 256-bit vectors; false until the
// first call of any member (or of perspListRuns) has chosen.
[[nodiscard]] bool perspWidePlanning();

// How the members draw their runs: as chosen on the first call of any member (their texel
// offsets taken with pext where the processor has a fast one), or as on every x86-64.
enum class GFXPerspDrawing
{
    chosen,
    portable,
};

// Whether those runs take their texel offsets with pext: false until the first call of any
// member has chosen, and while portable drawing is set.
[[nodiscard]] bool perspBitRuns();
// How the members draw those runs from their next call on; chosen at program start.
void setPerspDrawing(GFXPerspDrawing drawing);
// The runs of every span of list's chain, planned a batch at a time as the renderers plan
// them, with steps from each raster or (listSteps) from the header, appended to out span after
// span. Answers how many runs came from extended precision.
std::int32_t perspListRuns(const GFXRasterList& list, bool listSteps, std::int32_t run,
                           GFXPerspPlanning planning, std::vector<GFXPerspRunValues>& out);
