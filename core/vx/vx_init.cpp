// The 3D shape library's class table and its registration with class persistence.
#include "vx_init.h"

#include "assertlog.h"

namespace
{

// The order is the library's own: lookups take the first match, and dump prints these names.
const ClassTypeEntry sfaVXClassTable[VX_CLASS_TABLE_SIZE] = {
    {VX_CLASS_PART_LIST, loadVXPartList, "VXPartList"},
    {VX_CLASS_SHAPE, loadVXShape, "VXShape"},
    {VX_CLASS_CELL_ANIM_PART, loadVXCellAnimPart, "VXCellAnimPart"},
    {VX_CLASS_DETAIL_PART, loadVXDetailPart, "VXDetailPart"},
    {VX_CLASS_BSP_PART, loadVXBSPPart, "VXBSPPart"},
    {VX_CLASS_MATERIAL_LIST, loadVXMaterialList, "VXMaterialList"},
    {VX_CLASS_MATERIAL, loadVXMaterial, "VXMaterial"},
    {VX_CLASS_MESH, loadVXMesh, "VXMesh"},
    {VX_CLASS_BITMAP_FRAME_PART, loadVXBitmapFramePart, "VXBitmapFramePart"},
    {VX_CLASS_NULL_PART, loadVXNullPart, "VXNullPart"},
    {makeClassType(VX_LIBRARY, 1), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 2), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 3), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 4), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 5), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 6), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 7), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 8), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 9), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 10), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 11), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 12), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 13), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 14), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 15), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 16), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 17), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 18), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 19), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 20), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 21), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 22), loadVXObsolete, "VXObsolete"},
    {makeClassType(VX_LIBRARY, 23), loadVXObsolete, "VXObsolete"},
    {VX_CLASS_OBSOLETE_BITMAP_PART, loadVXObsolete, "VXObsoleteBitmapPart"},
    {VX_CLASS_OBSOLETE_CELL_ANIM_PART, loadVXObsolete, "VXObsoleteCellAnimPart"},
};

} // namespace

// Registers all 35 entries: the 10 live classes and the 25 retired types, each retired type mapped
// to loadVXObsolete.
void VXRegisterClasses()
{
    // The array's bound is VX_CLASS_TABLE_SIZE, so a new class needs that constant raised too.
    // With the constant unchanged, an extra initializer fails to compile. A missing one leaves a
    // value-initialized entry at the end, which is still passed here.
    ClassItem::loadTable(sfaVXClassTable, VX_CLASS_TABLE_SIZE);
}

// Every retired entry shares this loader; it reads nothing from the stream and ignores the flags,
// whatever the retired type.
ClassItem* loadVXObsolete(StreamIO& /*stream*/, int /*flags*/)
{
    // A stored file of a retired format is bad input, not a broken program: warn and skip it.
    AssertLog::log(ASSERT_WARNING, __FILE__, __LINE__,
                   "loadVXObsolete: attempt to load obsolete file format");
    // The result is null rather than a placeholder object, so no object of a retired type ever
    // reaches the caller, who owns any non-null result.
    return nullptr;
}
