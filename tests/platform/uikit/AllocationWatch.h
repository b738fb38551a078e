#pragma once
// Watches the heap while a test runs a piece of code: the largest single allocation, how many
// allocations of at least a given size one thread made, and how far the live heap rose above where it was. It
// rides on the sanitizers' allocator hooks; a build without AddressSanitizer cannot watch (available() is
// false).

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "tests/support/MissingTool.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PALVUE_ALLOCATION_HOOKS 1
#endif
#endif
#if !defined(PALVUE_ALLOCATION_HOOKS) && defined(__SANITIZE_ADDRESS__)
#define PALVUE_ALLOCATION_HOOKS 1
#endif
#ifdef PALVUE_ALLOCATION_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace allocation_watch_detail {

struct State {
    std::atomic<bool> armed{false};
    std::atomic<std::size_t> largest{0};
    std::atomic<std::size_t> large{0};
    std::atomic<std::size_t> largeBytes{SIZE_MAX};
    std::atomic<std::thread::id> thread{};
    // Bytes allocated less bytes freed while armed, and the highest that reached.
    std::atomic<std::int64_t> live{0};
    std::atomic<std::int64_t> peak{0};
};
// Constant-initialised: the hooks may run before any code of the test does.
inline State state;

}  // namespace allocation_watch_detail

class AllocationWatch {
  public:
    // Watches from now on; allocations of `largeBytes` or more made on `thread` are counted.
    explicit AllocationWatch(std::size_t largeBytes = SIZE_MAX,
                             std::thread::id thread = std::this_thread::get_id()) {
        state_.largest.store(0);
        state_.large.store(0);
        state_.largeBytes.store(largeBytes);
        state_.thread.store(thread);
        state_.live.store(0);
        state_.peak.store(0);
        state_.armed.store(true);
    }
    ~AllocationWatch() { state_.armed.store(false); }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    static bool available() {
#ifdef PALVUE_ALLOCATION_HOOKS
        // A process may install only a few hooks, and never remove one: this one stays for good.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&allocated, &freed) != 0;
        return installed;
#else
        return false;
#endif
    }

    std::size_t largest() const {
        return state_.largest.load();
    }
    std::size_t largeOnThread() const {
        return state_.large.load();
    }
    // The most the heap held above what it held when the watch began, on every thread.
    std::size_t peakGrowth() const {
        return static_cast<std::size_t>(state_.peak.load());
    }

  private:
    static inline allocation_watch_detail::State& state_ = allocation_watch_detail::state;

    // Called for every allocation of the process, from whichever thread makes it: no allocation here.
    static void allocated(const volatile void*, std::size_t size) {
        if (!state_.armed.load(std::memory_order_acquire)) {
            return;
        }
        std::size_t seen = state_.largest.load(std::memory_order_relaxed);
        while (size > seen && !state_.largest.compare_exchange_weak(seen, size)) {
        }
        if (size >= state_.largeBytes.load(std::memory_order_relaxed) &&
            std::this_thread::get_id() == state_.thread.load(std::memory_order_relaxed)) {
            state_.large.fetch_add(1);
        }
        auto live = state_.live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
        auto peak = state_.peak.load(std::memory_order_relaxed);
        while (live > peak && !state_.peak.compare_exchange_weak(peak, live)) {
        }
    }
    static void freed(const volatile void* pointer) {
#ifdef PALVUE_ALLOCATION_HOOKS
        if (pointer && state_.armed.load(std::memory_order_acquire)) {
            state_.live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)));
        }
#else
        (void)pointer;
#endif
    }
};

// Skips the test when the heap cannot be watched; fails it under CI=true, whose builds always can.
#define REQUIRE_ALLOCATION_WATCH()                                                                  \
    do {                                                                                            \
        if (!AllocationWatch::available()) {                                                        \
            if (::testing_support::onCi()) {                                                        \
                FAIL() << "CI builds with AddressSanitizer, whose allocator hooks this test needs"; \
            }                                                                                       \
            GTEST_SKIP() << "the heap can be watched only under AddressSanitizer";                  \
        }                                                                                           \
    } while (false)
