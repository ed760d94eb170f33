// A polygon record with storage for its vertices and per-vertex values, for the span tests.
#pragma once

#include <cstdint>
#include <vector>

#include "p_raster.h"

struct TestVertex
{
    std::int32_t x, y;
    std::int32_t z = 0;
    float w = 1.0f;
    float u = 0.0f, v = 0.0f;
    std::int32_t shade = 0;
    std::int32_t haze = 0;
};

class TestPoly
{
public:
    // Copies each vertex into the parallel vectors first and only then takes addresses, because
    // any later emplace_back could reallocate vertexRecords or texRecords and leave earlier
    // pointers dangling.
    TestPoly(const std::vector<TestVertex>& in, std::int32_t flags) : source(in)
    {
        for (const TestVertex& t : in)
        {
            vertexRecords.emplace_back(t.x, t.y, t.z, t.w);
            texRecords.emplace_back(t.u, t.v);
            shades.push_back(t.shade);
            hazes.push_back(t.haze);
        }
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            vertexPointers.push_back(&vertexRecords[i]);
            texPointers.push_back(&texRecords[i]);
        }
        // poly points into this object's own vectors, so none of them may grow after construction
        // and the object must stay where it is.
        poly.vertices = vertexPointers.data();
        poly.texCoords = texPointers.data();
        poly.shades = shades.data();
        // An empty vertex list gives a count of 0, and the data() pointers may then be null.
        poly.vertexCount = static_cast<std::int32_t>(in.size());
        poly.flags = flags;
        poly.texture = nullptr;
        poly.color = 9;
        poly.hazes = hazes.data();
        poly.transLevel = 2;
    }
    // A copy would keep poly pointing into the original's vectors, so copying is deleted.
    TestPoly(const TestPoly&) = delete;
    TestPoly& operator=(const TestPoly&) = delete;

    std::vector<TestVertex> source;
    std::vector<GFXVertex> vertexRecords;
    std::vector<FloatPoint2> texRecords;
    std::vector<GFXVertex*> vertexPointers;
    std::vector<FloatPoint2*> texPointers;
    std::vector<std::int32_t> shades;
    std::vector<std::int32_t> hazes;
    GFXPoly poly{};
};
