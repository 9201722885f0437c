/*
 * Counts the heap bytes in use and the highest level reached while a CHeapMeter exists, and can
 * make large allocations fail on request. In a normal build the global new and delete operators
 * report to Allocated and Freed; under the address sanitizer its malloc hooks do so. The counters
 * are shared by the whole process, so meters must not overlap: a second one resets the base and
 * peak of the first, and its end stops the recording for both.
 */
#include "support/HeapMeter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZENTAB_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTAB_HEAP_HOOKS 1
#endif
#endif

#if !defined(ZENTAB_HEAP_HOOKS)
#include <malloc.h>
#endif

namespace ZentabTest {

namespace {

// These are constant-initialized, so they are ready for allocations made by the initializers of
// other globals.
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};
std::atomic<int64_t> base{0};
std::atomic<bool> armed{false};
/// Allocations of this size or more fail (CLargeAllocationFailure).
std::atomic<size_t> failFrom{SIZE_MAX};

void Allocated(int64_t bytes) {
    // live is kept up to date even when no meter is armed, because a block may be allocated before
    // a meter starts and freed while it runs.
    const int64_t now = live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (!armed.load(std::memory_order_relaxed)) {
        return;
    }
    int64_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange loads the current peak into seen, so the loop ends once this thread has
    // stored its value or another has stored a higher one.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void Freed(int64_t bytes) {
    live.fetch_sub(bytes, std::memory_order_relaxed);
}

#if defined(ZENTAB_HEAP_HOOKS)

} // namespace
} // namespace ZentabTest

// The sanitizer's allocator interface (its header does not ship with every compiler).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace ZentabTest {
namespace {

void MallocHook(const volatile void*, size_t size) {
    Allocated(static_cast<int64_t>(size));
}

// Free hooks run while the block is still allocated, so its size can be asked for.
void FreeHook(const volatile void* p) {
    if (p) {
        Freed(static_cast<int64_t>(__sanitizer_get_allocated_size(p)));
    }
}

void InstallHooks() {
    // The static makes the installation happen once, however many meters are created; a second set
    // of hooks would count twice.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
    (void)installed;
}

#else

void InstallHooks() {}

#endif

} // namespace

CHeapMeter::CHeapMeter() {
    InstallHooks();
    const int64_t now = live.load(std::memory_order_relaxed);
    // Peak is a difference from this level: with 1000 bytes live here, a rise to 1600 and a fall
    // to 1200, it gives 600.
    base.store(now, std::memory_order_relaxed);
    peak.store(now, std::memory_order_relaxed);
    armed.store(true, std::memory_order_relaxed);
}

CHeapMeter::~CHeapMeter() {
    armed.store(false, std::memory_order_relaxed);
}

int64_t CHeapMeter::Peak() const {
    return peak.load(std::memory_order_relaxed) - base.load(std::memory_order_relaxed);
}

CLargeAllocationFailure::CLargeAllocationFailure(size_t minimumBytes) {
    failFrom.store(minimumBytes, std::memory_order_relaxed);
}

CLargeAllocationFailure::~CLargeAllocationFailure() {
    failFrom.store(SIZE_MAX, std::memory_order_relaxed);
}

bool CLargeAllocationFailure::Works() {
#if defined(ZENTAB_HEAP_HOOKS)
    // The operators that look at failFrom are not built in this case, so the limit would have no
    // effect.
    return false;
#else
    return true;
#endif
}

} // namespace ZentabTest

#if !defined(ZENTAB_HEAP_HOOKS)

// Replacements of the global allocation functions that count what they hand out. The
// sanitizer build keeps its own operators (and their mismatch checks) and uses hooks.
namespace {

void* CountedAlloc(size_t size) noexcept {
    if (size >= ZentabTest::failFrom.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    // operator new must return a usable pointer even for size 0, where malloc may return null.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p) {
        ZentabTest::Allocated(static_cast<int64_t>(malloc_usable_size(p)));
    }
    return p;
}

void CountedFree(void* p) noexcept {
    if (p) {
        // The size has to be asked for before the block is freed. It is the usable size, as in
        // CountedAlloc, so both sides of the count agree.
        ZentabTest::Freed(static_cast<int64_t>(malloc_usable_size(p)));
        std::free(p);
    }
}

void* CountedAllocOrThrow(size_t size) {
    void* p = CountedAlloc(size);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

void* operator new(size_t size) {
    return CountedAllocOrThrow(size);
}
void* operator new[](size_t size) {
    return CountedAllocOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return CountedAlloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return CountedAlloc(size);
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
void operator delete(void* p, size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
    CountedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    CountedFree(p);
}

#endif
