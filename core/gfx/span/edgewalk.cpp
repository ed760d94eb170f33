// The edge walkers of the polygon path: every attribute walked on both edges, the per-pixel
// steps taken across each raster.
#include "walkfamily.h"

using gfxwalk::Gradients;
using gfxwalk::Texels;
using gfxwalk::walkEdges;
using gfxwalk::XHalves;

namespace
{

constexpr unsigned SHADE = gfxwalk::CARRY_SHADE;
constexpr unsigned TEXTURE = gfxwalk::CARRY_TEXTURE;
// Perspective always carries texture too, so its walkers sit at table entries 6, 7, 14, 15, 22 and
// 23 (4 + 2, plus the shade, depth or haze bits), and entries 4, 5, 12, 13, 20 and 21 stay null.
constexpr unsigned PERSP = gfxwalk::CARRY_PERSP | gfxwalk::CARRY_TEXTURE;
constexpr unsigned DEPTH = gfxwalk::CARRY_DEPTH;
constexpr unsigned HAZE = gfxwalk::CARRY_HAZE;

// Every walker made here takes its gradients per raster, where the linear path's take the
// polygon's; X is exact unless a walker names it.
template <unsigned C, Texels T, XHalves X = XHalves::exact>
constexpr GFXEdgeWalker walker = walkEdges<C, T, X, Gradients::perRaster>;

// Affine texture walkers keep rounded texels, perspective ones float texels, and untextured ones
// none.
constexpr GFXEdgeWalker edgeWalkTexture = walker<TEXTURE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkTextureShade = walker<TEXTURE | SHADE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkPersp = walker<PERSP, Texels::floats>;
constexpr GFXEdgeWalker edgeWalkPerspShade = walker<PERSP | SHADE, Texels::floats>;
constexpr GFXEdgeWalker edgeWalkShade = walker<SHADE, Texels::none>;
constexpr GFXEdgeWalker edgeWalkZ = walker<DEPTH, Texels::none>;
// Only this walker and edgeWalkHazeShade take swapped x halves.
constexpr GFXEdgeWalker edgeWalkZShade = walker<DEPTH | SHADE, Texels::none, XHalves::swapped>;
constexpr GFXEdgeWalker edgeWalkZTexture = walker<DEPTH | TEXTURE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkZTextureShade = walker<DEPTH | TEXTURE | SHADE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkZPersp = walker<DEPTH | PERSP, Texels::floats>;
constexpr GFXEdgeWalker edgeWalkZPerspShade = walker<DEPTH | PERSP | SHADE, Texels::floats>;
constexpr GFXEdgeWalker edgeWalkHazeShade = walker<HAZE | SHADE, Texels::none, XHalves::swapped>;
constexpr GFXEdgeWalker edgeWalkHazeTexture = walker<HAZE | TEXTURE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkHazeTextureShade = walker<HAZE | TEXTURE | SHADE, Texels::rounded>;
constexpr GFXEdgeWalker edgeWalkHazePersp = walker<HAZE | PERSP, Texels::floats>;
constexpr GFXEdgeWalker edgeWalkHazePerspShade = walker<HAZE | PERSP | SHADE, Texels::floats>;

} // namespace

// Declared in the header and used as entry 0 of both tables, so it stays outside the anonymous
// namespace.
GFXRaster* edgeWalk(GFXRaster* raster)
{
    // C of 0 carries x alone, with no texels.
    return walker<0, Texels::none>(raster);
}

// Entry 16 of both tables: haze alone, with no texels.
GFXRaster* edgeWalkHaze(GFXRaster* raster)
{
    return walker<HAZE, Texels::none>(raster);
}

// Perspective without texture (4, 5, 12, 13, 20, 21) has no walker.
constinit GFXEdgeWalkerTable edgeWalkerTable = {
    edgeWalk,     edgeWalkShade,     edgeWalkTexture,     edgeWalkTextureShade,
    nullptr,      nullptr,           edgeWalkPersp,       edgeWalkPerspShade,
    edgeWalkZ,    edgeWalkZShade,    edgeWalkZTexture,    edgeWalkZTextureShade,
    nullptr,      nullptr,           edgeWalkZPersp,      edgeWalkZPerspShade,
    edgeWalkHaze, edgeWalkHazeShade, edgeWalkHazeTexture, edgeWalkHazeTextureShade,
    nullptr,      nullptr,           edgeWalkHazePersp,   edgeWalkHazePerspShade,
};
