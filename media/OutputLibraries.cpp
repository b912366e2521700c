/*
 * Both entry points do nothing and return 0.
 */
#include "media/OutputLibraries.h"

extern "C" int shutdown_vo_d3d(void) { return 0; }

extern "C" int shutdown_ao_dsound(void) { return 0; }
