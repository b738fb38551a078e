#pragma once
// Watches the heap while a test runs a piece of code: the largest single allocation, how many
// allocations of at least a given size one thread made, how many bytes that thread allocated, and how
// far the live heap rose above where it was. It rides on the sanitizers' allocator hooks; a build without
// AddressSanitizer cannot watch, and a test leaves out only the checks that need the watch (watching() is
// false there), not the rest of it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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
    std::atomic<std::size_t> bytes{0};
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
        // The hooks go in before the first watch, so that they see what it watches.
        available();
        state_.largest.store(0);
        state_.large.store(0);
        state_.bytes.store(0);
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

    // Whether the checks on this watch can run. Where they cannot, a developer's build leaves them out
    // (saying so once), while CI=true, whose builds always can, fails the test.
    static bool watching() {
        if (available()) {
            return true;
        }
        if (::testing_support::onCi()) {
            ADD_FAILURE() << "CI builds with AddressSanitizer, whose allocator hooks this check needs";
        } else {
            static const bool said = [] {
                std::fprintf(stderr,
                             "allocation checks left out: the heap can be watched only under "
                             "AddressSanitizer\n");
                return true;
            }();
            (void)said;
        }
        return false;
    }

    std::size_t largest() const {
        return state_.largest.load();
    }
    std::size_t largeOnThread() const {
        return state_.large.load();
    }
    // Bytes the watched thread allocated since the watch began, freed or not.
    std::size_t bytesOnThread() const {
        return state_.bytes.load();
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
        auto live = state_.live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
        auto peak = state_.peak.load(std::memory_order_relaxed);
        while (live > peak && !state_.peak.compare_exchange_weak(peak, live)) {
        }
        if (std::this_thread::get_id() != state_.thread.load(std::memory_order_relaxed)) {
            return;
        }
        state_.bytes.fetch_add(size, std::memory_order_relaxed);
        if (size >= state_.largeBytes.load(std::memory_order_relaxed)) {
            state_.large.fetch_add(1);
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
