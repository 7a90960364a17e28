#pragma once
// Shared by the aircraft.cfg benchmarks: the program's heap use, counted by replacing the global
// operator new and delete. Include in exactly one file of a benchmark executable (the definitions
// replace the library's for the whole program, and may be defined once).
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace skinwell::bench {

// The bytes held by the heap through operator new now, and the most since the last ResetPeak.
struct HeapUse {
    std::size_t live = 0;
    std::size_t peak = 0;
};

inline HeapUse &Heap()
{
    static HeapUse use;
    return use;
}

// The peak starts again from what is held now.
inline void ResetPeak() { Heap().peak = Heap().live; }

// The most held at once, above what was held when the peak was reset, while `work` ran.
template <typename Work>
std::size_t PeakAbove(Work &&work)
{
    const std::size_t before = Heap().live;
    ResetPeak();
    work();
    return Heap().peak - before;
}

namespace detail {

inline void *Allocate(std::size_t size)
{
    void *p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    HeapUse &use = Heap();
    use.live += malloc_usable_size(p);
    if (use.live > use.peak)
        use.peak = use.live;
    return p;
}

inline void Release(void *p) noexcept
{
    if (!p)
        return;
    Heap().live -= malloc_usable_size(p);
    std::free(p);
}

} // namespace detail
} // namespace skinwell::bench

void *operator new(std::size_t size) { return skinwell::bench::detail::Allocate(size); }
void *operator new[](std::size_t size) { return skinwell::bench::detail::Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return skinwell::bench::detail::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return skinwell::bench::detail::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void *p) noexcept { skinwell::bench::detail::Release(p); }
void operator delete[](void *p) noexcept { skinwell::bench::detail::Release(p); }
void operator delete(void *p, std::size_t) noexcept { skinwell::bench::detail::Release(p); }
void operator delete[](void *p, std::size_t) noexcept { skinwell::bench::detail::Release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { skinwell::bench::detail::Release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { skinwell::bench::detail::Release(p); }
