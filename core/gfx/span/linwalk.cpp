// The edge walkers of the linear path: the left edge's values alone, moved to each raster's
// first pixel with the polygon's gradients; and the conversion of the header's affine steps
// to 16.16 once the walk is done.
#include <cstdint>

#include "m_int32.h"
#include "span.h"
#include "walkfamily.h"

using gfxwalk::Gradients;
using gfxwalk::Texels;
using gfxwalk::walkEdges;
using gfxwalk::XHalves;

namespace
{

constexpr unsigned SHADE = gfxwalk::CARRY_SHADE;
constexpr unsigned TEXTURE = gfxwalk::CARRY_TEXTURE;
constexpr unsigned PERSP = gfxwalk::CARRY_PERSP | gfxwalk::CARRY_TEXTURE;
constexpr unsigned DEPTH = gfxwalk::CARRY_DEPTH;
constexpr unsigned HAZE = gfxwalk::CARRY_HAZE;

template <unsigned C, Texels T>
constexpr GFXEdgeWalker walker = walkEdges<C, T, XHalves::exact, Gradients::polygon>;

constexpr GFXEdgeWalker edgeWalkLinearShade = walker<SHADE, Texels::none>;
constexpr GFXEdgeWalker edgeWalkLinearTexture = walker<TEXTURE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkLinearTextureShade = walker<TEXTURE | SHADE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkLinearPersp = walker<PERSP, Texels::floats>;
constexpr GFXEdgeWalker edgeWalkLinearPerspShade = walker<PERSP | SHADE, Texels::floats>;
constexpr GFXEdgeWalker edgeWalkLinearZ = walker<DEPTH, Texels::none>;
constexpr GFXEdgeWalker edgeWalkLinearZShade = walker<DEPTH | SHADE, Texels::none>;
constexpr GFXEdgeWalker edgeWalkLinearZTexture = walker<DEPTH | TEXTURE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkLinearZTextureShade =
    walker<DEPTH | TEXTURE | SHADE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkLinearZPersp = walker<DEPTH | PERSP, Texels::floats>;
constexpr GFXEdgeWalker edgeWalkLinearZPerspShade = walker<DEPTH | PERSP | SHADE, Texels::floats>;
constexpr GFXEdgeWalker edgeWalkLinearHazeShade = walker<HAZE | SHADE, Texels::none>;
constexpr GFXEdgeWalker edgeWalkLinearHazeTexture = walker<HAZE | TEXTURE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkLinearHazeTextureShade =
    walker<HAZE | TEXTURE | SHADE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkLinearHazePersp = walker<HAZE | PERSP, Texels::floats>;
constexpr GFXEdgeWalker edgeWalkLinearHazePerspShade = walker<HAZE | PERSP | SHADE, Texels::floats>;

} // namespace

void linearStepsToFixed(GFXRasterList* list)
{
    // Ties to even; a step beyond 32 bits becomes 0x80000000, as the x87 stores it.
    list->setSUInt(gfxRoundFloatBits(list->suFloat()));
    list->setSVInt(gfxRoundFloatBits(list->svFloat()));
}

// Filled member by member: a designated initializer would leave the others to -Wextra's
// missing-initializer warning.
constinit const GFXPolyStages gfxLinearWalkStages = []
{
    GFXPolyStages stages{};
    stages.linearStepsToFixed = linearStepsToFixed;
    return stages;
}();

// Entries 0 and 16 carry nothing beyond x and the scanline haze and serve both paths.
constinit GFXEdgeWalkerTable linearEdgeWalkerTable = {
    edgeWalk,
    edgeWalkLinearShade,
    edgeWalkLinearTexture,
    edgeWalkLinearTextureShade,
    nullptr,
    nullptr,
    edgeWalkLinearPersp,
    edgeWalkLinearPerspShade,
    edgeWalkLinearZ,
    edgeWalkLinearZShade,
    edgeWalkLinearZTexture,
    edgeWalkLinearZTextureShade,
    nullptr,
    nullptr,
    edgeWalkLinearZPersp,
    edgeWalkLinearZPerspShade,
    edgeWalkHaze,
    edgeWalkLinearHazeShade,
    edgeWalkLinearHazeTexture,
    edgeWalkLinearHazeTextureShade,
    nullptr,
    nullptr,
    edgeWalkLinearHazePersp,
    edgeWalkLinearHazePerspShade,
};
