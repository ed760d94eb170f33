// The sets and tables of span modules not built yet: empty, so GFXDrawPoly stops where it
// reaches them. When a module defines its own, its line here goes.
#include "span.h"

constinit const GFXRendererSet gfxPerspRenderers = {};
