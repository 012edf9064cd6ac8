#pragma once

#include <QtGlobal>

namespace kavenori {

// The register holds a few buffers of tens of megabytes (the catalogue's text,
// an answer being downloaded, its indexes) and replaces them whole. The C
// library's allocator otherwise raises its threshold for mapping a block of its
// own after each large one is freed, so that the next ones come from its heaps,
// where a freed block stays resident: an online start then holds the old and
// the new catalogue's buffers long after they are gone. Called first thing in
// main, before any thread is started.
void returnLargeBuffersToTheSystem();

// Asks the system to back a large buffer that is about to be filled with huge
// pages where it can (Linux with transparent huge pages on request): filling a
// fresh 48 MB buffer with ordinary pages costs a fault every 4 kB, 130 ms on a
// virtual machine, where huge pages take a tenth of that. Call it before the
// buffer is first written; does nothing for a buffer smaller than a huge page.
void preferHugePages(void* buffer, qsizetype bytes);

} // namespace kavenori
