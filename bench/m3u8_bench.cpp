// Times the M3U8 reader on a playlist file: prints the segment count and the best processor time
// of one load in milliseconds (the text is read into memory first, as the channels hand it over).
// Processor time and the best of several runs, so that other work on a busy machine counts least.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/transport/playlist/MetaData.h"

namespace {

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PLAYLIST [RUNS]\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

    core::tarnel::MetaData meta;
    meta.channelType = 0;
    meta.channelName = "bench";
    meta.baseUrl = "http://cdn.example:8080/vod/program/index.m3u8";
    std::vector<double> times;
    size_t segments = 0;
    for (int i = 0; i < runs + 1; ++i) {
        double start = threadMilliseconds();
        bool loaded = meta.loadM3u8(text, 0, true);
        double end = threadMilliseconds();
        if (!loaded) {
            std::fprintf(stderr, "playlist refused\n");
            return 1;
        }
        segments = meta.segments.size();
        // The first load warms caches and the allocator; it is not counted.
        if (i > 0)
            times.push_back(end - start);
    }
    std::printf("%zu %.3f\n", segments, *std::min_element(times.begin(), times.end()));
    return 0;
}
