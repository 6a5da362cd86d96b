// Counts the allocations through operator new of the output tests while
// alloc_counting is on.
#pragma once

namespace ts {
extern bool alloc_counting;
extern long alloc_count;
}  // namespace ts
