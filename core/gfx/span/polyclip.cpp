// The two clip stages and the gradient set-up. Both compute on the floating-point unit in
// extended precision and round to nearest, ties to even, as the x87 does.
#include "polyclip.h"

#include <array>
#include <cstdint>

#include "assertlog.h"
#include "m_int32.h"
#include "span.h"

namespace
{

constexpr int STAGE_VERTICES = 16;

// What one stage hands on: its cut points, and the arrays of its output polygon.
struct ClipStage
{
    std::array<GFXVertex, STAGE_VERTICES> cutVertices;
    std::array<FloatPoint2, STAGE_VERTICES> cutTexCoords;
    std::array<GFXVertex*, STAGE_VERTICES> vertices;
    std::array<FloatPoint2*, STAGE_VERTICES> texCoords;
    std::array<std::int32_t, STAGE_VERTICES> shades;
    std::array<std::int32_t, STAGE_VERTICES> hazes;
    GFXPoly output;
};

ClipStage sfStageX;
ClipStage sfStageY;

// One stage's strip: low < c < high + 1 is inside, strictly at both ends.
struct Strip
{
    std::int32_t IntPoint2::*axis;
    std::int64_t low;
    std::int64_t high; // one past the rectangle's last column or row
    const char* name;
};

long double lerp(long double p, long double q, float t)
{
    return p + (q - p) * static_cast<long double>(t);
}

// Output k is input vertex i, unchanged.
void keepVertex(ClipStage& st, int k, const GFXPoly* in, std::int32_t i)
{
    st.vertices[k] = in->vertices[i];
    if (in->flags & GFX_POLY_TEXTURE)
        st.texCoords[k] = in->texCoords[i];
    if (in->flags & GFX_POLY_SHADE)
        st.shades[k] = in->shades[i];
    if (in->flags & GFX_POLY_HAZE)
        st.hazes[k] = in->hazes[i];
}

// Output k is the point at t from input vertex p towards input vertex q.
void cutVertex(ClipStage& st, int k, const GFXPoly* in, std::int32_t p, std::int32_t q, float t)
{
    const GFXVertex& a = *in->vertices[p];
    const GFXVertex& b = *in->vertices[q];
    GFXVertex& c = st.cutVertices[k];
    const std::int32_t flags = in->flags;
    c.x = roundToInt32(lerp(a.x, b.x, t));
    c.y = roundToInt32(lerp(a.y, b.y, t));
    if (flags & GFX_POLY_ZBUFFER)
        c.z = roundToInt32(lerp(a.z, b.z, t));
    if (flags & GFX_POLY_PERSPECTIVE)
        c.w = static_cast<float>(lerp(a.w, b.w, t));
    st.vertices[k] = &c;
    if (flags & GFX_POLY_TEXTURE)
    {
        const FloatPoint2& ta = *in->texCoords[p];
        const FloatPoint2& tb = *in->texCoords[q];
        FloatPoint2& tc = st.cutTexCoords[k];
        tc.x = static_cast<float>(lerp(ta.x, tb.x, t));
        tc.y = static_cast<float>(lerp(ta.y, tb.y, t));
        st.texCoords[k] = &tc;
    }
    if (flags & GFX_POLY_HAZE)
        st.hazes[k] = roundToInt32(lerp(in->hazes[p], in->hazes[q], t));
    if (flags & GFX_POLY_SHADE)
        st.shades[k] = roundToInt32(lerp(in->shades[p], in->shades[q], t));
}

// Where the edge from a to b crosses the bound, from `from`'s side: (bound - from) / (to -
// from) in extended precision, kept as a float.
float crossing(std::int64_t bound, std::int32_t from, std::int32_t to)
{
    return static_cast<float>(static_cast<long double>(bound - from) /
                              static_cast<long double>(std::int64_t{to} - from));
}

GFXPoly* finish(ClipStage& st, const GFXPoly* in, int count)
{
    GFXPoly& out = st.output;
    const std::int32_t flags = in->flags;
    out.vertices = st.vertices.data();
    out.vertexCount = count;
    out.flags = flags;
    out.texture = in->texture;
    out.texCoords = (flags & GFX_POLY_TEXTURE) ? st.texCoords.data() : nullptr;
    out.shades = (flags & GFX_POLY_SHADE) ? st.shades.data() : nullptr;
    out.hazes = (flags & GFX_POLY_HAZE) ? st.hazes.data() : nullptr;
    return &out;
}

// Whether every vertex lies strictly inside the strip, where no edge is cut.
bool whollyInside(const GFXPoly* in, const Strip& strip)
{
    for (std::int32_t i = 0; i < in->vertexCount; ++i)
    {
        const std::int32_t c = in->vertices[i]->*strip.axis;
        if (!(c > strip.low && c < strip.high))
            return false;
    }
    return true;
}

// A triangle kept whole, input vertices j0, j1, j2 in that order, each attribute tested once.
[[gnu::always_inline]] inline GFXPoly*
keepTriangle(ClipStage& st, const GFXPoly* in, std::int32_t j0, std::int32_t j1, std::int32_t j2)
{
    const auto three = [j0, j1, j2](auto& to, const auto* from)
    {
        to[0] = from[j0];
        to[1] = from[j1];
        to[2] = from[j2];
    };
    const std::int32_t flags = in->flags;
    three(st.vertices, in->vertices);
    if (flags & GFX_POLY_TEXTURE)
        three(st.texCoords, in->texCoords);
    if (flags & GFX_POLY_SHADE)
        three(st.shades, in->shades);
    if (flags & GFX_POLY_HAZE)
        three(st.hazes, in->hazes);
    return finish(st, in, 3);
}

// The output when nothing is cut, after `turns` stages: each stage's edges yield their starts,
// so each stage puts the last vertex first.
GFXPoly* keepAll(ClipStage& st, const GFXPoly* in, std::int32_t turns)
{
    const std::int32_t n = in->vertexCount;
    std::int32_t j = n - turns;
    while (j < 0 && n > 0)
        j += n;
    if (n == 3)
    {
        // The common case.
        const std::int32_t j0 = j, j1 = j0 == 2 ? 0 : j0 + 1, j2 = j1 == 2 ? 0 : j1 + 1;
        return keepTriangle(st, in, j0, j1, j2);
    }
    // One loop over every array: a polygon has a handful of vertices, and a loop per array
    // costs more in its set-up than in its copies.
    for (std::int32_t i = 0; i < n; ++i, ++j)
    {
        if (j >= n)
            j -= n;
        keepVertex(st, i, in, j);
    }
    return finish(st, in, n);
}

GFXPoly* clipStage(ClipStage& st, const GFXPoly* in, const Strip& strip)
{
    const std::int32_t n = in->vertexCount;
    if (n <= STAGE_VERTICES && whollyInside(in, strip))
        return keepAll(st, in, 1);
    int count = 0;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const std::int32_t ia = i == 0 ? n - 1 : i - 1;
        const std::int32_t ib = i;
        const std::int32_t ca = in->vertices[ia]->*strip.axis;
        const std::int32_t cb = in->vertices[ib]->*strip.axis;
        bool entering = false;
        bool leaving = false;
        float t1 = 0.0f;
        float t2 = 0.0f;

        bool aInside = ca > strip.low;
        bool bInside = cb > strip.low;
        if (!aInside && !bInside)
            continue;
        if (!aInside)
        {
            entering = true;
            t1 = crossing(strip.low, ca, cb);
        }
        else if (!bInside)
        {
            leaving = true;
            t2 = crossing(strip.low, cb, ca);
        }
        aInside = ca < strip.high;
        bInside = cb < strip.high;
        if (!aInside && !bInside)
            continue;
        if (!aInside)
        {
            entering = true;
            t1 = crossing(strip.high, ca, cb);
        }
        else if (!bInside)
        {
            leaving = true;
            t2 = crossing(strip.high, cb, ca);
        }

        if (count + 1 + (leaving ? 1 : 0) > STAGE_VERTICES)
        {
            AssertLog::log(
                ASSERT_WARNING, __FILE__, __LINE__,
                formatMessage("%s: the clipped polygon has more than 16 vertices.", strip.name));
            return finish(st, in, 0);
        }
        if (entering)
            cutVertex(st, count++, in, ia, ib, t1);
        else
            keepVertex(st, count++, in, ia);
        if (leaving)
            cutVertex(st, count++, in, ib, ia, t2);
    }
    return finish(st, in, count);
}

} // namespace

GFXPoly* clipPolyX(const GFXPoly* input, const IntRect* clip)
{
    const Strip strip{&IntPoint2::x, clip->topLeft.x, std::int64_t{clip->bottomRight.x} + 1,
                      "clipPolyX"};
    return clipStage(sfStageX, input, strip);
}

GFXPoly* clipPolyY(const GFXPoly* input, const IntRect* clip)
{
    const Strip strip{&IntPoint2::y, clip->topLeft.y, std::int64_t{clip->bottomRight.y} + 1,
                      "clipPolyY"};
    return clipStage(sfStageY, input, strip);
}

GFXPoly* clipPolyInside(const GFXPoly* input, const IntRect* clip)
{
    const std::int32_t n = input->vertexCount;
    if (n > STAGE_VERTICES)
        return nullptr;
    // The strips of both stages: inside strictly, as the stages test.
    if (!polyInsideStrips(input, clip))
        return nullptr;
    // Two turns of a triangle start at its second vertex.
    if (n == 3)
        return keepTriangle(sfStageY, input, 1, 2, 0);
    return keepAll(sfStageY, input, 2);
}

// ---- The gradients ----

namespace
{

bool isHazeOnly(std::int32_t flags)
{
    return (flags & GFX_POLY_HAZE) &&
           !(flags & (GFX_POLY_SHADE | GFX_POLY_TEXTURE | GFX_POLY_PERSPECTIVE));
}

// Collinear vertices: no steps at all.
void zeroGradients(GFXRasterList* list)
{
    list->setSUFloat(0.0f);
    list->setSVFloat(0.0f);
    list->setSWFloat(0.0f);
    list->ss = 0;
    list->sz = 0;
}

} // namespace

void computeGradients(const GFXPoly* poly, GFXRasterList* list)
{
    const GFXVertex& p0 = *poly->vertices[0];
    const GFXVertex& p1 = *poly->vertices[1];
    const GFXVertex& p2 = *poly->vertices[2];
    GFXGradientPlane plane;
    if (!gfxGradientPlane(poly, plane))
        return zeroGradients(list);
    const std::int32_t flags = poly->flags;
    if (flags & GFX_POLY_TEXTURE)
    {
        const bool persp = flags & GFX_POLY_PERSPECTIVE;
        const GFXTextureSteps steps = gfxTextureSteps(plane, poly, persp);
        list->setSUFloat(steps.su);
        list->setSVFloat(steps.sv);
        if (persp)
            list->setSWFloat(steps.sw);
    }
    if (flags & GFX_POLY_SHADE)
    {
        const std::int32_t* s = poly->shades;
        list->ss = roundToInt32(plane.gradient(s[0], s[1], s[2]));
    }
    // Depth in the rasters' units, shifted left by 16; a haze-only polygon steps its haze
    // there instead.
    if (flags & GFX_POLY_ZBUFFER)
        list->sz = roundToInt32(plane.gradient16(p0.z, p1.z, p2.z));
    else if (isHazeOnly(flags))
    {
        const std::int32_t* h = poly->hazes;
        list->sz = roundToInt32(plane.gradient(h[0], h[1], h[2]));
    }
}

// ---- The stages this module names ----

// The stages of other modules stay empty here.
constinit const GFXPolyStages gfxClipStages = {
    .clipPolyX = clipPolyX,
    .clipPolyY = clipPolyY,
    .polyCoverageTest = nullptr,
    .computeGradients = computeGradients,
    .polyTriRasterize = nullptr,
    .polyLinearRasterize = nullptr,
    .polyRasterize = nullptr,
    .linearStepsToFixed = nullptr,
    .coverageClip = nullptr,
    .coverageClipConsume = nullptr,
    .zBufferClip = nullptr,
    .zBufferClipLinear = nullptr,
    .clipPolyInside = clipPolyInside,
};
