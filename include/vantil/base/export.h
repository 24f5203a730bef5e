// Marks the functions that the library exports. Everything else in it is hidden.
#pragma once

#ifdef __cplusplus
#define VTL_API extern "C" __attribute__((visibility("default")))
#else
#define VTL_API extern __attribute__((visibility("default")))
#endif
