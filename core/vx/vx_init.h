// The 3D shape library's persistent classes: their stored class types, the loader that builds
// each from a stream, and the class table that registers them with class persistence.
// Retired types stay in the table so that old files are recognised and refused.
#pragma once

#include "classio.h"

constexpr int VX_LIBRARY = 20;

constexpr ClassType VX_CLASS_PART_LIST = makeClassType(VX_LIBRARY, 60);
constexpr ClassType VX_CLASS_SHAPE = makeClassType(VX_LIBRARY, 100);
constexpr ClassType VX_CLASS_CELL_ANIM_PART = makeClassType(VX_LIBRARY, 81);
constexpr ClassType VX_CLASS_DETAIL_PART = makeClassType(VX_LIBRARY, 90);
constexpr ClassType VX_CLASS_BSP_PART = makeClassType(VX_LIBRARY, 70);
constexpr ClassType VX_CLASS_MATERIAL_LIST = makeClassType(VX_LIBRARY, 30);
constexpr ClassType VX_CLASS_MATERIAL = makeClassType(VX_LIBRARY, 31);
constexpr ClassType VX_CLASS_MESH = makeClassType(VX_LIBRARY, 40);
constexpr ClassType VX_CLASS_BITMAP_FRAME_PART = makeClassType(VX_LIBRARY, 110);
constexpr ClassType VX_CLASS_NULL_PART = makeClassType(VX_LIBRARY, 120);
// Retired: 20:1 to 20:23, 20:50 (bitmap part) and 20:80 (cell animation part).
constexpr ClassType VX_CLASS_OBSOLETE_FIRST = makeClassType(VX_LIBRARY, 1);
constexpr ClassType VX_CLASS_OBSOLETE_LAST = makeClassType(VX_LIBRARY, 23);
constexpr ClassType VX_CLASS_OBSOLETE_BITMAP_PART = makeClassType(VX_LIBRARY, 50);
constexpr ClassType VX_CLASS_OBSOLETE_CELL_ANIM_PART = makeClassType(VX_LIBRARY, 80);

constexpr int VX_CLASS_TABLE_SIZE = 35;

// Registers the class table with ClassItem::loadTable. Call once, before any file is read.
void VXRegisterClasses();

// Loaders of the class table, one per class (see ClassLoader: the caller owns the result).
// Each class's own module defines its loader.
[[nodiscard]] ClassItem* loadVXPartList(StreamIO& stream, int flags);
[[nodiscard]] ClassItem* loadVXShape(StreamIO& stream, int flags);
[[nodiscard]] ClassItem* loadVXCellAnimPart(StreamIO& stream, int flags);
[[nodiscard]] ClassItem* loadVXDetailPart(StreamIO& stream, int flags);
[[nodiscard]] ClassItem* loadVXBSPPart(StreamIO& stream, int flags);
[[nodiscard]] ClassItem* loadVXMaterialList(StreamIO& stream, int flags);
[[nodiscard]] ClassItem* loadVXMaterial(StreamIO& stream, int flags);
[[nodiscard]] ClassItem* loadVXMesh(StreamIO& stream, int flags);
[[nodiscard]] ClassItem* loadVXBitmapFramePart(StreamIO& stream, int flags);
[[nodiscard]] ClassItem* loadVXNullPart(StreamIO& stream, int flags);
// Every retired type: warns "loadVXObsolete: attempt to load obsolete file format" and returns
// null, so ClassItem::loadItem skips the item.
[[nodiscard]] ClassItem* loadVXObsolete(StreamIO& stream, int flags);
