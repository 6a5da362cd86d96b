// The replaced operator new of the output tests, every plain and nothrow
// form with its delete, so that each pair meets the same allocator.  A
// file of its own, so that no caller sees the free behind a delete it
// inlines.
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace ts {
bool alloc_counting = false;
long alloc_count = 0;
}  // namespace ts

namespace {
void* counted(std::size_t n) noexcept {
    if (ts::alloc_counting) ++ts::alloc_count;
    return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
