// The polygon rasterizers and the polygon coverage test. The three rasterizers share one
// walk and differ in its details (see Kind); the vertex records, the ring and the edge
// state hold the current polygon only.
#include "rasterize.h"

#include <algorithm>
#include <cstdint>

#include "assertlog.h"
#include "covervis.h"
#include "divide.h"
#include "edgewalk.h"
#include "m_int32.h"
#include "span.h"

namespace
{

constexpr std::int32_t HAZE_LOW = 0x2000; // 0.125: the lowest haze the walk carries
constexpr int RING_RECORDS = 12;
// Edge heights divide through the reciprocal tables, whose last entry is 1199.
constexpr std::int64_t MAX_HEIGHT = GFX_DIVIDE_ENTRIES - 1;

// One polygon vertex as the walk reads it. Fields of attributes the polygon does not have
// are not written and keep old contents.
struct VertexRecord
{
    std::int32_t x, y;
    std::int32_t z; // depth << 16, or the haze of a haze-only polygon
    float u, v;     // texture coordinate times 65536
    float w;
    std::int32_t haze; // at least HAZE_LOW
    std::int32_t shade;
    VertexRecord* prev;
    VertexRecord* next;
};

// The triangle's records, linked once as the ring 0, 1, 2.
VertexRecord sfaTriRecords[3] = {
    {0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, &sfaTriRecords[2], &sfaTriRecords[1]},
    {0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, &sfaTriRecords[0], &sfaTriRecords[2]},
    {0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, &sfaTriRecords[1], &sfaTriRecords[0]},
};
// The general path's records, linked afresh for each polygon.
VertexRecord sfaRingRecords[RING_RECORDS];

// The edge state's fields of one side.
struct Side
{
    std::int32_t GFXEdgeState::*x;
    std::int32_t GFXEdgeState::*xStep;
    std::int32_t GFXEdgeState::*shade;
    std::int32_t GFXEdgeState::*shadeStep;
    std::int32_t GFXEdgeState::*z;
    std::int32_t GFXEdgeState::*zStep;
    float GFXEdgeState::*u;
    float GFXEdgeState::*uStep;
    float GFXEdgeState::*v;
    float GFXEdgeState::*vStep;
    float GFXEdgeState::*w;
    float GFXEdgeState::*wStep;
    bool left; // the left chain runs against the vertex order
};

constexpr Side LEFT = {&GFXEdgeState::leftX,
                       &GFXEdgeState::leftXStep,
                       &GFXEdgeState::leftShade,
                       &GFXEdgeState::leftShadeStep,
                       &GFXEdgeState::leftZ,
                       &GFXEdgeState::leftZStep,
                       &GFXEdgeState::leftU,
                       &GFXEdgeState::leftUStep,
                       &GFXEdgeState::leftV,
                       &GFXEdgeState::leftVStep,
                       &GFXEdgeState::leftW,
                       &GFXEdgeState::leftWStep,
                       true};
constexpr Side RIGHT = {&GFXEdgeState::rightX,
                        &GFXEdgeState::rightXStep,
                        &GFXEdgeState::rightShade,
                        &GFXEdgeState::rightShadeStep,
                        &GFXEdgeState::rightZ,
                        &GFXEdgeState::rightZStep,
                        &GFXEdgeState::rightU,
                        &GFXEdgeState::rightUStep,
                        &GFXEdgeState::rightV,
                        &GFXEdgeState::rightVStep,
                        &GFXEdgeState::rightW,
                        &GFXEdgeState::rightWStep,
                        false};

// One edge of a chain; its haze is kept here, the edge state holds only the mean of both.
struct Edge
{
    VertexRecord* start;
    VertexRecord* end;
    std::int32_t haze = 0; // set up only for a hazed polygon
    std::int32_t hazeStep = 0;
};

enum class Kind
{
    Triangle, // fixed ring of three, left-edge values walked, done when both edges end
    Linear,   // ring of up to 12, left-edge values walked
    Full,     // ring of up to 12, every value walked on both edges
};

const char* nameOf(Kind kind)
{
    switch (kind)
    {
    case Kind::Triangle:
        return "polyTriRasterize";
    case Kind::Linear:
        return "polyLinearRasterize";
    case Kind::Full:
        break;
    }
    return "polyRasterize";
}

bool isHazeOnly(std::int32_t flags)
{
    return (flags & GFX_POLY_HAZE) &&
           !(flags & (GFX_POLY_SHADE | GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE));
}

// A haze-only polygon carries its haze as depth, stepped per pixel; the renderer adds it
// through hazeShift.
std::int32_t workingFlags(std::int32_t flags)
{
    return isHazeOnly(flags) ? (flags & ~GFX_POLY_HAZE) | GFX_POLY_ZBUFFER : flags;
}

std::int32_t mean(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>((std::int64_t{a} + b) >> 1);
}

void ensureDivideTables()
{
    if (!divideTablesBuilt())
        initDivideTables();
}

// x and y stored one by one, not merged into one wider store: the walk soon reads y alone,
// again and again, and a load of the upper half of a wider store waits for the store to reach
// the cache instead of taking its data from it.
void loadPosition(VertexRecord& r, const GFXVertex* v)
{
    std::int32_t x = v->x;
    std::int32_t y = v->y;
    asm("" : "+r"(x), "+r"(y));
    r.x = x;
    r.y = y;
}

// The records' positions, and their attributes by the working flags: one test per attribute,
// not one per vertex (a triangle's three records unroll).
[[gnu::always_inline]] inline void loadRecords(VertexRecord* records, const GFXPoly* poly,
                                               std::int32_t n, std::int32_t flags)
{
    for (std::int32_t i = 0; i < n; ++i)
        loadPosition(records[i], poly->vertices[i]);
    // A haze-only polygon walks as a depth polygon.
    if ((flags & GFX_POLY_ZBUFFER) && isHazeOnly(poly->flags))
    {
        for (std::int32_t i = 0; i < n; ++i)
            records[i].z = poly->hazes[i];
        return;
    }
    if (flags & GFX_POLY_TEXTURE)
        for (std::int32_t i = 0; i < n; ++i)
        {
            records[i].u = poly->texCoords[i]->x * 65536.0f;
            records[i].v = poly->texCoords[i]->y * 65536.0f;
        }
    if (flags & GFX_POLY_PERSPECTIVE)
        for (std::int32_t i = 0; i < n; ++i)
            records[i].w = poly->vertices[i]->w;
    if (flags & GFX_POLY_SHADE)
        for (std::int32_t i = 0; i < n; ++i)
            records[i].shade = poly->shades[i];
    if (flags & GFX_POLY_ZBUFFER)
        for (std::int32_t i = 0; i < n; ++i)
            records[i].z = wrapShl32(poly->vertices[i]->z, 16);
    if (flags & GFX_POLY_HAZE)
        for (std::int32_t i = 0; i < n; ++i)
            records[i].haze = std::max(poly->hazes[i], HAZE_LOW);
}

// Links the first n ring records in vertex order.
void linkRing(std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i)
    {
        sfaRingRecords[i].prev = &sfaRingRecords[i == 0 ? n - 1 : i - 1];
        sfaRingRecords[i].next = &sfaRingRecords[i + 1 == n ? 0 : i + 1];
    }
}

// The first vertex in vertex order with the smallest y, and the largest y. Both searches
// start from the first vertex, so a polygon lying wholly above row 0 is found too.
VertexRecord* findRingTop(std::int32_t n, std::int32_t& maxY)
{
    VertexRecord* top = &sfaRingRecords[0];
    maxY = top->y;
    for (std::int32_t i = 1; i < n; ++i)
    {
        if (sfaRingRecords[i].y < top->y)
            top = &sfaRingRecords[i];
        maxY = std::max(maxY, sfaRingRecords[i].y);
    }
    return top;
}

VertexRecord* findTriangleTop(std::int32_t& maxY)
{
    VertexRecord* r = sfaTriRecords;
    VertexRecord* top = r[0].y < r[2].y ? &r[0] : &r[2];
    if (r[1].y < top->y)
        top = &r[1];
    maxY = std::max({r[0].y, r[1].y, r[2].y});
    return top;
}

// The start vertices of both chains past a flat top; false when every vertex lies on the
// top's scanline.
bool findChainStarts(VertexRecord* top, Kind kind, VertexRecord*& left, VertexRecord*& right)
{
    left = top;
    right = top;
    if (kind == Kind::Triangle)
    {
        if (top->prev->y == top->y)
            left = top->prev;
        if (top->next->y == top->y)
            right = top->next;
        return left->prev != right;
    }
    while (left->prev->y == top->y)
    {
        left = left->prev;
        if (left == top)
            return false;
    }
    while (right->next->y == top->y)
        right = right->next;
    return true;
}

// A polygon the tables or the pool cannot hold draws nothing, rather than reading outside
// the reciprocal tables or writing past the pool.
bool heightAccepted(Kind kind, std::int64_t height, std::int64_t poolRasters)
{
    if (height <= MAX_HEIGHT && height <= poolRasters)
        return true;
    AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                   formatMessage("%s: a polygon of %lld rows is taller than the raster list or "
                                 "1199 rows.",
                                 nameOf(kind), static_cast<long long>(height)));
    return false;
}

bool vertexCountAccepted(Kind kind, std::int32_t n)
{
    if (n >= 1 && n <= RING_RECORDS)
        return true;
    AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                   formatMessage("%s: a polygon has at most 12 vertices, not %d.", nameOf(kind),
                                 static_cast<int>(n)));
    return false;
}

std::int32_t xStepOf(const VertexRecord* a, const VertexRecord* b, std::int32_t dy)
{
    return itableDivideWhole(wrapSub32(wrapShl32(b->x, 16), wrapShl32(a->x, 16)), dy);
}

// What of an edge's values a set-up writes.
struct SetUp
{
    bool attributes;    // shade, depth, texture and w
    bool keepTexture;   // u, v and w keep their walked values, only their steps change
    std::int32_t flags; // working flags
};

// Sets up the edge from start to its next vertex along the side's chain. The side is a
// template argument, so that its fields are reached directly.
template <const Side& side>
[[gnu::always_inline]] inline void setUpEdge(Edge& e, VertexRecord* start, const SetUp& what)
{
    GFXEdgeState& es = gfxEdgeState;
    e.start = start;
    e.end = side.left ? start->prev : start->next;
    const VertexRecord* a = e.start;
    const VertexRecord* b = e.end;
    const std::int32_t dy = b->y - a->y;
    es.*side.x = wrapShl32(a->x, 16);
    es.*side.xStep = xStepOf(a, b, dy);
    const std::int32_t flags = what.flags;
    if (what.attributes)
    {
        if (flags & GFX_POLY_SHADE)
        {
            es.*side.shade = a->shade;
            es.*side.shadeStep = itableDivide(wrapSub32(b->shade, a->shade), dy);
        }
        if (flags & GFX_POLY_ZBUFFER)
        {
            es.*side.z = a->z;
            es.*side.zStep = itableDivide(wrapSub32(b->z, a->z), dy);
        }
        if (flags & GFX_POLY_TEXTURE)
        {
            if (!what.keepTexture)
            {
                es.*side.u = a->u;
                es.*side.v = a->v;
            }
            es.*side.uStep = ftableDivide(dy, b->u - a->u);
            es.*side.vStep = ftableDivide(dy, b->v - a->v);
        }
        if (flags & GFX_POLY_PERSPECTIVE)
        {
            if (!what.keepTexture)
                es.*side.w = a->w;
            es.*side.wStep = ftableDivide(dy, b->w - a->w);
        }
    }
    if (flags & GFX_POLY_HAZE)
    {
        e.haze = a->haze;
        e.hazeStep = itableDivide(wrapSub32(b->haze, a->haze), dy);
    }
}

// The next start of a chain whose edge ended at currentY: on the general path horizontal
// and rising edges are passed over.
template <Kind kind, const Side& side> VertexRecord* nextStart(VertexRecord* oldEnd)
{
    VertexRecord* start = oldEnd;
    if constexpr (kind == Kind::Triangle)
        return start;
    const std::int32_t y = gfxEdgeState.currentY;
    if (side.left)
        while (start->prev->y <= y)
            start = start->prev;
    else
        while (start->next->y <= y)
            start = start->next;
    return start;
}

template <Kind kind, const Side& side> void replaceEdge(Edge& e, std::int32_t flags)
{
    GFXEdgeState& es = gfxEdgeState;
    VertexRecord* oldEnd = e.end;
    const std::int32_t oldHazeStep = e.hazeStep;
    VertexRecord* start = nextStart<kind, side>(oldEnd);
    // The linear path carries only the left edge's values.
    const SetUp what{side.left || kind == Kind::Full, side.left && kind == Kind::Triangle, flags};
    setUpEdge<side>(e, start, what);
    if (!(flags & GFX_POLY_HAZE) || kind == Kind::Triangle)
        return;
    es.haze = wrapAdd32(wrapSub32(es.haze, oldEnd->haze >> 1), start->haze >> 1);
    es.hazeStep = wrapAdd32(wrapSub32(es.hazeStep, oldHazeStep >> 1), e.hazeStep >> 1);
}

// The walker index of working flags.
constexpr int indexOf(std::int32_t f)
{
    return (f & 7) | ((f & GFX_POLY_ZBUFFER) ? 8 : 0) | ((f & GFX_POLY_HAZE) ? 16 : 0);
}

GFXEdgeWalker walkerOf(Kind kind, int index)
{
    if (index < 0 || index >= GFX_EDGE_WALKERS)
        return nullptr;
    const GFXEdgeWalkerTable& table = kind == Kind::Full ? edgeWalkerTable : linearEdgeWalkerTable;
    return table[static_cast<std::size_t>(index)];
}

// The working flags that the walk reads; a walk may be made with them known.
constexpr std::int32_t WALK_FLAGS =
    GFX_POLY_SHADE | GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE | GFX_POLY_ZBUFFER | GFX_POLY_HAZE;
constexpr std::int32_t ANY_FLAGS = -1;

// The common walk of the three rasterizers, one routine for each, and for the commonest
// triangles one with the working flags known, so that it tests none of them.
template <Kind kind, std::int32_t known = ANY_FLAGS>
bool rasterizePolygon(GFXPoly* poly, GFXRasterList* list)
{
    ensureDivideTables();
    if (!list || !list->pool)
    {
        AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                       kind == Kind::Triangle ? "polyTriRasterize: Raster list is NULL."
                                              : "polyRasterize: Raster list is NULL.");
        return false;
    }
    const std::int32_t flags = known == ANY_FLAGS ? workingFlags(poly->flags) : known;
    // Known working flags are those of no haze-only polygon, so they give the index directly.
    const GFXEdgeWalker walker =
        walkerOf(kind, known == ANY_FLAGS ? edgeWalkerIndex(poly->flags) : indexOf(known));

    const std::int32_t n = kind == Kind::Triangle ? 3 : poly->vertexCount;
    if (kind != Kind::Triangle && !vertexCountAccepted(kind, n))
        return false;
    VertexRecord* records = kind == Kind::Triangle ? sfaTriRecords : sfaRingRecords;
    loadRecords(records, poly, n, flags);
    if (kind != Kind::Triangle)
        linkRing(n);

    std::int32_t maxY;
    VertexRecord* top = kind == Kind::Triangle ? findTriangleTop(maxY) : findRingTop(n, maxY);
    VertexRecord* leftStart;
    VertexRecord* rightStart;
    if (!findChainStarts(top, kind, leftStart, rightStart))
        return false;
    if (!heightAccepted(kind, std::int64_t{maxY} - top->y, list->maxRasters))
        return false;

    GFXEdgeState& es = gfxEdgeState;
    const bool both = kind == Kind::Full;
    Edge left;
    Edge right;
    setUpEdge<LEFT>(left, leftStart, {true, false, flags});
    setUpEdge<RIGHT>(right, rightStart, {both, false, flags});
    if (flags & GFX_POLY_HAZE)
    {
        es.haze = mean(left.haze, right.haze);
        es.hazeStep = mean(left.hazeStep, right.hazeStep);
    }
    es.currentY = top->y;

    GFXRaster* next = list->pool;
    for (;;)
    {
        es.destY = std::min(left.end->y, right.end->y);
        if (kind == Kind::Full && es.destY <= es.currentY)
        {
            AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__,
                           formatMessage("polyRasterize: destY(%d) <= currentY(%d).\n",
                                         static_cast<int>(es.destY),
                                         static_cast<int>(es.currentY)));
            return false;
        }
        if (!walker)
        {
            AssertLog::log(ASSERT_FATAL, __FILE__, __LINE__, "Unknown poly rasterizer!");
            return false;
        }
        next = walker(next);
        const bool leftEnded = left.end->y == es.currentY;
        const bool rightEnded = right.end->y == es.currentY;
        if (kind == Kind::Triangle ? leftEnded && rightEnded : es.currentY == maxY)
            break;
        if (leftEnded)
            replaceEdge<kind, LEFT>(left, flags);
        if (rightEnded)
            replaceEdge<kind, RIGHT>(right, flags);
        if (kind == Kind::Triangle && (flags & GFX_POLY_HAZE))
            es.hazeStep = mean(left.hazeStep, right.hazeStep);
    }

    list->first = list->pool;
    list->first->f &= ~GFX_RASTER_NEWLINE;
    list->topY = top->y;
    list->height = es.currentY - top->y;
    list->unusedRasters = list->maxRasters - list->height - 1;
    list->nextFree = nullptr;
    (next - 1)->next = nullptr;
    // The perspective renderers may choose their run length from a typical raster's w step.
    if (kind == Kind::Full)
        list->setSWInt(list->pool[list->height / 2].sw);
    return true;
}

} // namespace

int edgeWalkerIndex(std::int32_t flags)
{
    return indexOf(workingFlags(flags));
}

bool polyTriRasterize(GFXPoly* poly, GFXRasterList* list)
{
    // Affine textured triangles without Gouraud shade, depth or haze. A textured polygon is
    // not haze-only, so its own flags are its working flags.
    if ((poly->flags & WALK_FLAGS) == GFX_POLY_TEXTURE)
        return rasterizePolygon<Kind::Triangle, GFX_POLY_TEXTURE>(poly, list);
    return rasterizePolygon<Kind::Triangle>(poly, list);
}

bool polyLinearRasterize(GFXPoly* poly, GFXRasterList* list)
{
    return rasterizePolygon<Kind::Linear>(poly, list);
}

bool polyRasterize(GFXPoly* poly, GFXRasterList* list)
{
    return rasterizePolygon<Kind::Full>(poly, list);
}

// ---- The coverage test ----

namespace
{

// Moves both edges down by rows scanlines without walking them.
void skipRows(std::int32_t rows)
{
    GFXEdgeState& es = gfxEdgeState;
    es.leftX = wrapAdd32(es.leftX, wrapMul32(es.leftXStep, rows));
    es.rightX = wrapAdd32(es.rightX, wrapMul32(es.rightXStep, rows));
    es.currentY = wrapAdd32(es.currentY, rows);
}

} // namespace

bool polyCoverageTest(const GFXPoly* poly, GFXCoverageBuffer* buffer)
{
    constexpr Kind kind = Kind::Linear; // x only, on the shared ring
    ensureDivideTables();
    const std::int32_t n = poly->vertexCount;
    if (!vertexCountAccepted(kind, n))
        return false;
    for (std::int32_t i = 0; i < n; ++i)
        loadPosition(sfaRingRecords[i], poly->vertices[i]);
    linkRing(n);
    std::int32_t maxY;
    VertexRecord* top = findRingTop(n, maxY);
    VertexRecord* leftStart;
    VertexRecord* rightStart;
    if (!findChainStarts(top, kind, leftStart, rightStart))
        return false;
    if (std::int64_t{maxY} - top->y > MAX_HEIGHT)
    {
        AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                       "polyCoverageTest: a polygon is taller than 1199 rows.");
        return false;
    }

    GFXEdgeState& es = gfxEdgeState;
    const SetUp xOnly{false, false, 0};
    Edge left;
    Edge right;
    setUpEdge<LEFT>(left, leftStart, xOnly);
    setUpEdge<RIGHT>(right, rightStart, xOnly);
    es.currentY = top->y;

    const std::int64_t y0 = buffer->firstRow;
    const std::int64_t bottom = y0 + buffer->rowCount;
    for (;;)
    {
        es.destY = std::min(left.end->y, right.end->y);
        if (bottom <= es.currentY)
            return false;
        if (es.destY > bottom)
        {
            es.destY = static_cast<std::int32_t>(bottom);
            maxY = es.destY;
        }
        if (es.destY <= y0)
            skipRows(es.destY - es.currentY);
        else
        {
            if (es.currentY < y0)
                skipRows(static_cast<std::int32_t>(y0 - es.currentY));
            if (coverageEdgeVisible(&buffer->rows[es.currentY - y0]))
                return true;
        }
        if (es.currentY == maxY)
            return false;
        if (left.end->y == es.currentY)
            replaceEdge<kind, LEFT>(left, 0);
        if (right.end->y == es.currentY)
            replaceEdge<kind, RIGHT>(right, 0);
    }
}

// ---- The stages this module names ----

// The stages of other modules stay empty here.
constinit const GFXPolyStages gfxRasterizerStages = {
    .clipPolyX = nullptr,
    .clipPolyY = nullptr,
    .polyCoverageTest = polyCoverageTest,
    .computeGradients = nullptr,
    .polyTriRasterize = polyTriRasterize,
    .polyLinearRasterize = polyLinearRasterize,
    .polyRasterize = polyRasterize,
    .linearStepsToFixed = nullptr,
    .coverageClip = nullptr,
    .coverageClipConsume = nullptr,
    .zBufferClip = nullptr,
    .zBufferClipLinear = nullptr,
    .clipPolyInside = nullptr,
};
