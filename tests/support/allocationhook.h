#pragma once
// Counts the allocations the process asks for while a CountAllocations is
// alive on the calling thread: malloc, calloc, realloc and operator new are
// replaced for the whole executable, which must export them
// (ENABLE_EXPORTS) so that a plug-in module loaded into it uses them too.
// Include from exactly one source file of an executable; not for sanitizer
// builds, which bring their own malloc.

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
thread_local bool counting = false;
std::atomic<int> allocations{0};

void noteAllocation() {
    if (counting)
        ++allocations;
}

struct CountAllocations {
    CountAllocations() {
        allocations = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
    int count() const { return allocations.load(); }
};
} // namespace

// The plug-in resolves these against the executable (exported for it).
extern "C" void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t n, size_t size) {
    noteAllocation();
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t size) {
    noteAllocation();
    return __libc_realloc(p, size);
}
void* operator new(size_t size) {
    noteAllocation();
    if (void* p = __libc_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
