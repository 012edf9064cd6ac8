#include "large_buffers.h"

#include <cstdlib> // defines __GLIBC__ with the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

#include <cstdint>

namespace kavenori {

void returnLargeBuffersToTheSystem() {
#if defined(__GLIBC__)
    // A fixed threshold: every block of a mebibyte or more is mapped on its own
    // and unmapped when freed. Fixing it also keeps the allocator from moving it.
    constexpr int mappedFromBytes = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mappedFromBytes);
#endif
}

void preferHugePages(void* buffer, qsizetype bytes) {
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // Only the huge pages that lie wholly inside the buffer.
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (begin + std::uintptr_t(bytes)) & ~(hugePage - 1);
    if (bytes > 0 && end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE); // advice only
#else
    Q_UNUSED(buffer);
    Q_UNUSED(bytes);
#endif
}

} // namespace kavenori
