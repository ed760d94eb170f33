// A core source as the layer check compiles it: the engine's own headers are found, so the one
// that is not can only be the header named by QUORVEL_PROBE_HEADER.
#include "assertlog.h"
#include "g_surfac.h"
#include "streamio.h"
#include "vx_mat.h"

#include QUORVEL_PROBE_HEADER
