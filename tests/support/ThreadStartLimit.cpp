#include "support/ThreadStartLimit.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace ZentabTest {

namespace {

std::atomic<bool> limited{false};
std::atomic<int> remaining{0};

} // namespace

CThreadStartLimit::CThreadStartLimit(int allowed) {
    remaining = allowed;
    limited = true;
}

CThreadStartLimit::~CThreadStartLimit() {
    limited = false;
}

} // namespace ZentabTest

// Takes the place of the C library's pthread_create for the whole process (std::thread
// included); the next definition in the lookup order, the real one, does the work.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    if (ZentabTest::limited && ZentabTest::remaining.fetch_sub(1) <= 0) {
        return EAGAIN;
    }
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attributes, start, argument);
}
