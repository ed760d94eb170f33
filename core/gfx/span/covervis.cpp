// The coverage visibility test of one stretch of a polygon.
#include "covervis.h"

#include "m_int32.h"
#include "p_raster.h"

namespace
{

// The first pixel column at or right of a 16.16 edge; the shift floors, so negative x works.
std::int32_t ceilColumn(std::int32_t x)
{
    return static_cast<std::int32_t>((std::int64_t{x} + 0xFFFF) >> 16);
}

} // namespace

bool coverageEdgeVisible(GFXCoverageInterval* const* rowHead)
{
    GFXEdgeState& es = gfxEdgeState;
    std::int32_t leftX = es.leftX;
    std::int32_t rightX = es.rightX;
    for (std::int32_t y = es.currentY; y < es.destY; ++y, ++rowHead)
    {
        const std::int32_t xl = ceilColumn(leftX);
        const std::int32_t xr = ceilColumn(rightX);
        if (xr - xl - 1 >= 0 && *rowHead)
        {
            const GFXCoverageInterval* interval = *rowHead;
            while (interval && interval->end < xl)
                interval = interval->next;
            // An interval starting at xr, one past the span, counts too: the test may only
            // err towards drawing, which the coverage clip then trims.
            if (interval && interval->start <= xr)
                return true;
        }
        leftX = wrapAdd32(leftX, es.leftXStep);
        rightX = wrapAdd32(rightX, es.rightXStep);
    }
    es.leftX = leftX;
    es.rightX = rightX;
    es.currentY = es.destY;
    return false;
}
