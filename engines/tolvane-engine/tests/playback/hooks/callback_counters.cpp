/*
 * Replaces the global new and delete operators and pthread_mutex_lock with versions that add to
 * shared atomic totals while the calling thread's flag is set, then pass the work on to malloc,
 * free or the real lock. CountingScope sets and clears that flag, so other threads run through the
 * same replacements uncounted. A function run at load time looks up the real lock and, where the
 * sanitizer runtime is present, registers hooks for malloc and free. The totals only grow, so
 * callers read counts() before and after a scope and compare.
 */
#include "callback_counters.hpp"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

namespace callback_counters {
namespace {

// One flag per thread: a control thread running beside the measured one adds nothing.
thread_local bool counting = false;
std::atomic<std::int64_t> allocations{0};
std::atomic<std::int64_t> frees{0};
std::atomic<std::int64_t> locks{0};
bool hooks_installed = false;

void note_allocation() {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
}
void note_free(const volatile void* p) {
  // Deleting null releases nothing, so it is not counted.
  if (counting && p != nullptr) frees.fetch_add(1, std::memory_order_relaxed);
}
// With the hooks installed one operator new counts twice, in allocate and again here through its
// malloc. Compare totals with zero or with greater-than, not with exact numbers.
void on_malloc(const volatile void*, std::size_t) { note_allocation(); }

void* allocate(std::size_t n) {
  note_allocation();
  // malloc(0) may return null, which would be taken for a failure; one byte avoids that.
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* allocate_aligned(std::size_t n, std::align_val_t a) {
  note_allocation();
  const auto align = static_cast<std::size_t>(a);
  // aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up: 100 bytes
  // at alignment 64 become 163 / 64 * 64 = 128.
  void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void release(void* p) {
  note_free(p);
  std::free(p);
}

}  // namespace

bool malloc_hooks_installed() { return hooks_installed; }

Counts counts() { return {allocations.load(), frees.load(), locks.load()}; }

// A plain flag, not a depth: the end of a nested scope also stops counting for the outer one.
CountingScope::CountingScope() { counting = true; }
CountingScope::~CountingScope() { counting = false; }

}  // namespace callback_counters

// Declared here rather than taken from the sanitizer headers; weak, so a plain build links.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace {

using LockFn = int (*)(pthread_mutex_t*);
std::atomic<LockFn> real_mutex_lock{nullptr};

LockFn next_mutex_lock() {
  LockFn real = real_mutex_lock.load(std::memory_order_acquire);
  if (real == nullptr) {
    // RTLD_NEXT searches the objects after this one; a default lookup could find the replacement
    // below and recurse without end.
    real = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    real_mutex_lock.store(real, std::memory_order_release);
  }
  return real;
}

// Doing the lookup before main keeps dlsym out of counted scopes. A lock taken even earlier still
// works, because next_mutex_lock looks the function up on demand.
__attribute__((constructor)) void install_counters() {
  next_mutex_lock();
  // An undefined weak function has a null address, so it has to be tested before the call.
  if (__sanitizer_install_malloc_and_free_hooks != nullptr) {
    callback_counters::hooks_installed =
        __sanitizer_install_malloc_and_free_hooks(&callback_counters::on_malloc, &callback_counters::note_free) != 0;
  }
}

}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  if (callback_counters::counting) callback_counters::locks.fetch_add(1, std::memory_order_relaxed);
  return next_mutex_lock()(mutex);
}

void* operator new(std::size_t n) { return callback_counters::allocate(n); }
void* operator new[](std::size_t n) { return callback_counters::allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  // This form is noexcept, so bad_alloc must become null here; letting it escape would end the
  // program.
  try {
    return callback_counters::allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return callback_counters::allocate_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return callback_counters::allocate_aligned(n, a); }
void operator delete(void* p) noexcept { callback_counters::release(p); }
void operator delete[](void* p) noexcept { callback_counters::release(p); }
void operator delete(void* p, std::size_t) noexcept { callback_counters::release(p); }
void operator delete[](void* p, std::size_t) noexcept { callback_counters::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { callback_counters::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { callback_counters::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { callback_counters::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { callback_counters::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { callback_counters::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { callback_counters::release(p); }
