#include "large_buffers.h"

#include <cstdlib> // defines __GLIBC__ with the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavenori {

void returnLargeBuffersToTheSystem() {
#if defined(__GLIBC__)
    // A fixed threshold: every block of a mebibyte or more is mapped on its own
    // and unmapped when freed. Fixing it also keeps the allocator from moving it.
    constexpr int mappedFromBytes = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mappedFromBytes);
#endif
}

} // namespace kavenori
