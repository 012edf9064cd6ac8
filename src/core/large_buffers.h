#pragma once

namespace kavenori {

// The register holds a few buffers of tens of megabytes (the catalogue's text,
// an answer being downloaded, its indexes) and replaces them whole. The C
// library's allocator otherwise raises its threshold for mapping a block of its
// own after each large one is freed, so that the next ones come from its heaps,
// where a freed block stays resident: an online start then holds the old and
// the new catalogue's buffers long after they are gone. Called first thing in
// main, before any thread is started.
void returnLargeBuffersToTheSystem();

} // namespace kavenori
