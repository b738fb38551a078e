// Runs the fuzz target named first once on every file of the folders (or the single files) given, in name
// order: the regression test that replays a target's checked-in corpus in the normal build, where the
// sanitizers turn a fault into a failure. An empty or missing corpus fails, so a wrong path cannot pass
// unnoticed; so does an unknown target. Options before the target's name, as libFuzzer spells them:
//   -malloc_limit_mb=N  fails the replay on any single allocation of more than N MiB; it needs the
//                       sanitizers' allocator hooks and is not enforced in a build without them.
//   -timeout=S          fails it when one input takes more than S seconds of the process's processor time
//                       (every thread's, so work an input leaves running counts), or more than ten times S
//                       on the clock (an input that waits for ever): a loaded machine stretches the clock,
//                       not the work.
//   -memory_limit_mb=N  fails it when one input's memory grows more than N MiB above what was in use when
//                       it began: the live heap under the sanitizers (every allocation counted as it is
//                       made, so a runaway input stops at the limit), the resident size without them.
// Each input's line gives the time it took and how far its memory grew, to set those bounds by.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Every target built into this executable, ending with an empty entry (the generated ReplayTargets.cpp).
struct ReplayTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};
extern const ReplayTarget kReplayTargets[];

// Weak: present only when a sanitizer's runtime is linked in.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

using Clock = std::chrono::steady_clock;

size_t mallocLimitBytes = 0;
// The input being replayed, for the report of a bound it broke.
const char* replaying = "";

// The live heap as the hooks see it, and its peak since the input began.
bool heapCounted = false;
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};
// Live bytes when the input began, and how far above them it may go (0: no bound).
std::atomic<int64_t> floorBytes{0};
int64_t memoryLimitBytes = 0;

// Set once a bound is broken: the report's own allocations pass the hooks unchecked.
std::atomic<bool> reporting{false};

[[noreturn]] void brokeBound(const char* what) {
    reporting = true;
    std::fprintf(stderr, "==ERROR: %s, replaying %s\n", what, replaying);
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
    }
    std::abort();
}

void checkMalloc(const volatile void*, size_t size) {
    if (reporting.load(std::memory_order_relaxed)) {
        return;
    }
    if (mallocLimitBytes != 0 && size > mallocLimitBytes && !reporting.exchange(true)) {
        std::fprintf(stderr, "==ERROR: malloc(%zu) exceeds the limit of %zu MiB\n", size,
                     mallocLimitBytes >> 20);
        brokeBound("a single allocation over the limit");
    }
    if (!heapCounted) {
        return;
    }
    int64_t live = liveBytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                   static_cast<int64_t>(size);
    int64_t peak = peakBytes.load(std::memory_order_relaxed);
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    if (memoryLimitBytes != 0 && live - floorBytes.load(std::memory_order_relaxed) > memoryLimitBytes &&
        !reporting.exchange(true)) {
        std::fprintf(stderr, "==ERROR: the heap grew %lld MiB above where the input began (limit %lld MiB)\n",
                     static_cast<long long>((live - floorBytes.load()) >> 20),
                     static_cast<long long>(memoryLimitBytes >> 20));
        brokeBound("the input's memory over the limit");
    }
}

void countFree(const volatile void* pointer) {
    if (heapCounted && pointer) {
        liveBytes.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(pointer)),
                            std::memory_order_relaxed);
    }
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), 0 when unreadable.
int64_t statusKiB(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size(), field) == 0 && line.size() > field.size() &&
            line[field.size()] == ':') {
            return std::strtoll(line.c_str() + field.size() + 1, nullptr, 10);
        }
    }
    return 0;
}

void beginMemory() {
    if (heapCounted) {
        floorBytes = liveBytes.load();
        peakBytes = floorBytes.load();
        return;
    }
    // Sets the resident peak back to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    floorBytes = statusKiB("VmRSS") << 10;
}

int64_t grownBytes() {
    int64_t peak = heapCounted ? peakBytes.load() : statusKiB("VmHWM") << 10;
    return std::max<int64_t>(0, peak - floorBytes.load());
}

// Watches the input being replayed: past the time bound, or (without the hooks, which check as memory is
// taken) past the memory bound, the replay fails while the input still runs.
// The processor time of the whole process, every thread's, in seconds.
double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class Watchdog {
  public:
    explicit Watchdog(double seconds) : seconds_(seconds) {
        if (seconds_ > 0 || (memoryLimitBytes != 0 && !heapCounted)) {
            thread_ = std::thread([this] { watch(); });
        }
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    void begin() {
        std::lock_guard<std::mutex> lock(mutex_);
        began_ = Clock::now();
        beganProcessor_ = processorSeconds();
        running_ = true;
    }
    void end() {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }

  private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            changed_.wait_for(lock, std::chrono::milliseconds(20));
            if (!running_) {
                continue;
            }
            if (seconds_ > 0 && processorSeconds() - beganProcessor_ > seconds_) {
                std::fprintf(stderr, "==ERROR: the input took more than %.1f s of processor time\n",
                             seconds_);
                brokeBound("the input's time over the limit");
            }
            if (seconds_ > 0 &&
                Clock::now() - began_ > std::chrono::duration<double>(kClockTimes * seconds_)) {
                std::fprintf(stderr, "==ERROR: the input waited more than %.1f s\n", kClockTimes * seconds_);
                brokeBound("the input's time over the limit");
            }
            if (memoryLimitBytes != 0 && !heapCounted && grownBytes() > memoryLimitBytes) {
                std::fprintf(stderr,
                             "==ERROR: the resident size grew %lld MiB above where the input began "
                             "(limit %lld MiB)\n",
                             static_cast<long long>(grownBytes() >> 20),
                             static_cast<long long>(memoryLimitBytes >> 20));
                brokeBound("the input's memory over the limit");
            }
        }
    }

    static constexpr double kClockTimes = 10;
    double seconds_;
    double beganProcessor_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool running_ = false;
    Clock::time_point began_;
};

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& argument) {
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    if (std::filesystem::is_directory(argument, error)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argument, error)) {
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
        }
        std::sort(inputs.begin(), inputs.end());
    } else if (std::filesystem::is_regular_file(argument, error)) {
        inputs.push_back(argument);
    }
    return inputs;
}

// The value of option `name` ("-timeout=") in `argument`, if it is that option.
const char* optionValue(std::string_view argument, std::string_view name) {
    return argument.substr(0, name.size()) == name ? argument.data() + name.size() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    double timeoutSeconds = 0;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (const char* value = optionValue(argv[first], "-malloc_limit_mb=")) {
            mallocLimitBytes = std::strtoull(value, nullptr, 10) << 20;
        } else if (const char* value = optionValue(argv[first], "-timeout=")) {
            timeoutSeconds = std::strtod(value, nullptr);
        } else if (const char* value = optionValue(argv[first], "-memory_limit_mb=")) {
            memoryLimitBytes = std::strtoll(value, nullptr, 10) << 20;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[first]);
            return 2;
        }
    }
    bool hooked = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
                  __sanitizer_install_malloc_and_free_hooks(checkMalloc, countFree);
    heapCounted = hooked;
    if (!hooked && mallocLimitBytes != 0) {
        std::fprintf(stderr, "the malloc limit is not enforced without the sanitizers\n");
    }
    if (argc - first < 2) {
        std::fprintf(stderr,
                     "usage: %s [-malloc_limit_mb=N] [-timeout=S] [-memory_limit_mb=N] TARGET "
                     "CORPUS_FOLDER_OR_FILE...\n",
                     argv[0]);
        return 2;
    }
    const ReplayTarget* target = kReplayTargets;
    while (target->name && std::string_view(target->name) != argv[first])
        ++target;
    if (!target->name) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[first]);
        return 2;
    }
    Watchdog watchdog(timeoutSeconds);
    size_t replayed = 0;
    for (int i = first + 1; i < argc; ++i) {
        for (const auto& path : inputsOf(argv[i])) {
            std::ifstream file(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (!file.good() && !file.eof()) {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return 1;
            }
            std::fprintf(stderr, "replaying %s (%zu bytes)", path.c_str(), bytes.size());
            // A fresh copy the size of the input, so the sanitizers see reads past its end.
            std::vector<uint8_t> input(bytes.begin(), bytes.end());
            std::string name = path.string();
            replaying = name.c_str();
            beginMemory();
            watchdog.begin();
            auto began = Clock::now();
            double beganProcessor = processorSeconds();
            target->run(input.data(), input.size());
            double wall = std::chrono::duration<double>(Clock::now() - began).count();
            double seconds = processorSeconds() - beganProcessor;
            watchdog.end();
            int64_t grown = grownBytes();
            std::fprintf(stderr, ": %.3f s (%.3f s of processor time), %.1f MiB more\n", wall, seconds,
                         static_cast<double>(grown) / (1 << 20));
            if (timeoutSeconds > 0 && seconds > timeoutSeconds) {
                brokeBound("the input's time over the limit");
            }
            if (memoryLimitBytes != 0 && grown > memoryLimitBytes) {
                brokeBound("the input's memory over the limit");
            }
            replaying = "";
            replayed += 1;
        }
    }
    if (replayed == 0) {
        std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    std::fprintf(stderr, "%zu inputs replayed\n", replayed);
    return 0;
}
