// Loaders of the class table whose classes are not built yet. Until then each row keeps its
// type and name and builds nothing, so ClassItem::loadItem skips the item. When a class's own
// module defines its loader, its line here goes.
#include "vx_init.h"

// clang-format off
ClassItem* loadVXMesh(StreamIO&, int) { return nullptr; }
// clang-format on
