// The replaced operator new of the output tests.  A file of its own, so
// that no caller sees the free behind a delete it inlines.
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace ts {
bool alloc_counting = false;
long alloc_count = 0;
}  // namespace ts

void* operator new(std::size_t n) {
    if (ts::alloc_counting) ++ts::alloc_count;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
