// Runs the fuzz target named first once on every file of the folders (or the single files) given, in name
// order: the regression test that replays a target's checked-in corpus in the normal build, where the
// sanitizers turn a fault into a failure. An empty or missing corpus fails, so a wrong path cannot pass
// unnoticed; so does an unknown target. `-malloc_limit_mb=N` before the target's name fails the replay on
// any single allocation of more than N MiB, as the option of the same name does for libFuzzer; it needs the
// sanitizers' allocator hooks and is not enforced in a build without them.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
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
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

size_t mallocLimitBytes = 0;
// The input being replayed, for the report of an allocation over the limit.
const char* replaying = "";

void checkMalloc(const volatile void*, size_t size) {
    if (mallocLimitBytes == 0 || size <= mallocLimitBytes) {
        return;
    }
    std::fprintf(stderr, "==ERROR: malloc(%zu) exceeds the limit of %zu MiB, replaying %s\n", size,
                 mallocLimitBytes >> 20, replaying);
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
    }
    std::abort();
}

void ignoreFree(const volatile void*) {}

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

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    constexpr std::string_view kMallocLimit = "-malloc_limit_mb=";
    if (first < argc && std::string_view(argv[first]).substr(0, kMallocLimit.size()) == kMallocLimit) {
        mallocLimitBytes = std::strtoull(argv[first] + kMallocLimit.size(), nullptr, 10) << 20;
        first += 1;
        if (!__sanitizer_install_malloc_and_free_hooks ||
            !__sanitizer_install_malloc_and_free_hooks(checkMalloc, ignoreFree)) {
            std::fprintf(stderr, "the malloc limit is not enforced without the sanitizers\n");
        }
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: %s [-malloc_limit_mb=N] TARGET CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    const ReplayTarget* target = kReplayTargets;
    while (target->name && std::string_view(target->name) != argv[first])
        ++target;
    if (!target->name) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[first]);
        return 2;
    }
    size_t replayed = 0;
    for (int i = first + 1; i < argc; ++i) {
        for (const auto& path : inputsOf(argv[i])) {
            std::ifstream file(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (!file.good() && !file.eof()) {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return 1;
            }
            std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
            // A fresh copy the size of the input, so the sanitizers see reads past its end.
            std::vector<uint8_t> input(bytes.begin(), bytes.end());
            std::string name = path.string();
            replaying = name.c_str();
            target->run(input.data(), input.size());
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
