// The C runtime on Windows has no memmem (a GNU and BSD extension the kit's scanner uses): the
// Windows build gives it one, included before every kit source.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
void* memmem(const void* haystack, size_t haystack_size, const void* needle, size_t needle_size);
#ifdef __cplusplus
}
#endif
