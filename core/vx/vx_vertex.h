// A mesh vertex as the camera's facing test and the scene lighting read it: a position and a
// unit normal (16.16), both in object coordinates; 24 bytes, as a mesh stores it.
#ifndef VX_VERTEX_H
#define VX_VERTEX_H

#include "m_point.h"

struct VXMeshVertex
{
    IntPoint3 position;
    IntPoint3 normal;
};

static_assert(sizeof(VXMeshVertex) == 24, "x, y, z, nx, ny, nz as int32");

#endif
