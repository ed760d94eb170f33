// The scalers as one family: a template over the values a member carries (shade, affine
// texture, perspective texture, haze) and where their steps come from (each raster, or the
// list header). Each member dispatches on the raster's EMPTY, LEFTCLIP and RIGHTCLIP flags
// through its own eight-entry table, so the loop tests nothing else.
#include "scale.h"

#include <array>

#include "m_int32.h"
#include "span.h"

namespace
{

enum Carry : unsigned
{
    CARRY_SHADE = 1, // s
    CARRY_UV = 2,    // u, v as 16.16 integers
    CARRY_PERSP = 4, // u, v, w as floats
    CARRY_HAZE = 8,  // z
};

enum class Steps
{
    raster, // ss, su, sv, sw, sz of each raster
    list,   // the header's, one set for the list
};

struct StepSet
{
    std::int32_t s, u, v, z;
    float fu, fv, fw;
};

StepSet stepsOf(const GFXRaster& r)
{
    return {r.ss, r.su, r.sv, r.sz, r.suFloat(), r.svFloat(), r.swFloat()};
}

StepSet stepsOf(const GFXRasterList& list)
{
    return {list.ss,        list.suInt(),   list.svInt(),  list.sz,
            list.suFloat(), list.svFloat(), list.swFloat()};
}

// An integer value d pixels on. The perspective members step in floating point and round
// the step to the nearest integer (ties to even).
template <unsigned C> std::int32_t stepped(std::int32_t value, std::int32_t step, std::int32_t d)
{
    if constexpr ((C & CARRY_PERSP) != 0)
        return wrapAdd32(value, roundToInt32(static_cast<float>(step) * static_cast<float>(d)));
    else
        return wrapAdd32(value, wrapMul32(step, d));
}

template <unsigned C, Steps P> struct Scaler
{
    static_assert((C & (CARRY_UV | CARRY_PERSP)) != (CARRY_UV | CARRY_PERSP),
                  "texture coordinates are affine or perspective");

    static void untouched(GFXRaster&, const StepSet&) {}

    static void moveLeft(GFXRaster& r, const StepSet& header)
    {
        const StepSet k = P == Steps::raster ? stepsOf(r) : header;
        const std::int32_t d = wrapSub32(r.lx, r.x);
        r.x = r.lx;
        if constexpr ((C & CARRY_UV) != 0)
        {
            r.u = wrapAdd32(r.u, wrapMul32(k.u, d));
            r.v = wrapAdd32(r.v, wrapMul32(k.v, d));
        }
        if constexpr ((C & CARRY_PERSP) != 0)
        {
            const float fd = static_cast<float>(d);
            r.setUFloat(r.uFloat() + k.fu * fd);
            r.setVFloat(r.vFloat() + k.fv * fd);
            r.setWFloat(r.wFloat() + k.fw * fd);
        }
        if constexpr ((C & CARRY_SHADE) != 0)
            r.s = stepped<C>(r.s, k.s, d);
        if constexpr ((C & CARRY_HAZE) != 0)
            r.z = stepped<C>(r.z, k.z, d);
        r.cnt = wrapSub32(r.rx, r.lx);
    }

    static void moveRight(GFXRaster& r, const StepSet&) { r.cnt = wrapSub32(r.rx, r.lx); }

    using Action = void (*)(GFXRaster&, const StepSet&);
    // Indexed by bits EMPTY (1), LEFTCLIP (2) and RIGHTCLIP (4) of the flags shifted down by 2.
    static constexpr std::array<Action, 8> actions = {
        untouched, untouched, moveLeft, untouched, moveRight, untouched, moveLeft, untouched,
    };

    static void scale(GFXRasterList* list)
    {
        static_assert(GFX_RASTER_EMPTY == 4 << 0 && GFX_RASTER_LEFTCLIP == 4 << 1 &&
                      GFX_RASTER_RIGHTCLIP == 4 << 2);
        const StepSet header = P == Steps::list ? stepsOf(*list) : StepSet{};
        for (GFXRaster* r = list->first; r; r = r->next)
            actions[(static_cast<unsigned>(r->f) >> 2) & 7](*r, header);
    }
};

} // namespace

void scalePlain(GFXRasterList* list)
{
    Scaler<0, Steps::raster>::scale(list);
}

void scaleShade(GFXRasterList* list)
{
    Scaler<CARRY_SHADE, Steps::raster>::scale(list);
}

void scaleTexture(GFXRasterList* list)
{
    Scaler<CARRY_UV, Steps::raster>::scale(list);
}

void scaleTextureShade(GFXRasterList* list)
{
    Scaler<CARRY_UV | CARRY_SHADE, Steps::raster>::scale(list);
}

void scalePersp(GFXRasterList* list)
{
    Scaler<CARRY_PERSP, Steps::raster>::scale(list);
}

void scalePerspShade(GFXRasterList* list)
{
    Scaler<CARRY_PERSP | CARRY_SHADE, Steps::raster>::scale(list);
}

void scaleHaze(GFXRasterList* list)
{
    Scaler<CARRY_HAZE, Steps::raster>::scale(list);
}

void scaleHazeShade(GFXRasterList* list)
{
    Scaler<CARRY_HAZE | CARRY_SHADE, Steps::raster>::scale(list);
}

void scaleHazeTexture(GFXRasterList* list)
{
    Scaler<CARRY_HAZE | CARRY_UV, Steps::raster>::scale(list);
}

void scaleHazeTextureShade(GFXRasterList* list)
{
    Scaler<CARRY_HAZE | CARRY_UV | CARRY_SHADE, Steps::raster>::scale(list);
}

void scaleHazePersp(GFXRasterList* list)
{
    Scaler<CARRY_HAZE | CARRY_PERSP, Steps::raster>::scale(list);
}

void scaleHazePerspShade(GFXRasterList* list)
{
    Scaler<CARRY_HAZE | CARRY_PERSP | CARRY_SHADE, Steps::raster>::scale(list);
}

void scaleLinearShade(GFXRasterList* list)
{
    Scaler<CARRY_SHADE, Steps::list>::scale(list);
}

void scaleLinearTexture(GFXRasterList* list)
{
    Scaler<CARRY_UV, Steps::list>::scale(list);
}

void scaleLinearTextureShade(GFXRasterList* list)
{
    Scaler<CARRY_UV | CARRY_SHADE, Steps::list>::scale(list);
}

void scaleLinearPersp(GFXRasterList* list)
{
    Scaler<CARRY_PERSP, Steps::list>::scale(list);
}

void scaleLinearPerspShade(GFXRasterList* list)
{
    Scaler<CARRY_PERSP | CARRY_SHADE, Steps::list>::scale(list);
}

void scaleLinearHaze(GFXRasterList* list)
{
    Scaler<CARRY_HAZE, Steps::list>::scale(list);
}

void scaleLinearHazeShade(GFXRasterList* list)
{
    Scaler<CARRY_HAZE | CARRY_SHADE, Steps::list>::scale(list);
}

void scaleLinearHazeTexture(GFXRasterList* list)
{
    Scaler<CARRY_HAZE | CARRY_UV, Steps::list>::scale(list);
}

void scaleLinearHazeTextureShade(GFXRasterList* list)
{
    Scaler<CARRY_HAZE | CARRY_UV | CARRY_SHADE, Steps::list>::scale(list);
}

constinit const GFXScalerSet gfxScalers = {
    .scalePlain = scalePlain,
    .scaleShade = scaleShade,
    .scaleTexture = scaleTexture,
    .scaleTextureShade = scaleTextureShade,
    .scalePersp = scalePersp,
    .scalePerspShade = scalePerspShade,
    .scaleHaze = scaleHaze,
    .scaleHazeShade = scaleHazeShade,
    .scaleHazeTexture = scaleHazeTexture,
    .scaleHazeTextureShade = scaleHazeTextureShade,
    .scaleHazePersp = scaleHazePersp,
    .scaleHazePerspShade = scaleHazePerspShade,
    .scaleLinearShade = scaleLinearShade,
    .scaleLinearTexture = scaleLinearTexture,
    .scaleLinearTextureShade = scaleLinearTextureShade,
    .scaleLinearPersp = scaleLinearPersp,
    .scaleLinearPerspShade = scaleLinearPerspShade,
    .scaleLinearHaze = scaleLinearHaze,
};
