// Converts one TS file to MP4 with the engine's demultiplexer and writer, RUNS times, and prints the best
// wall time in milliseconds of reading the TS, converting and writing the MP4.
//
//   ts2mp4_bench in.ts out.mp4 [runs]

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/tools/mp4/FileHandler.h"
#include "engine/tools/mp4/Mp4Handler.h"

namespace {

bool convertFile(const char* in, const char* out) {
    const int descriptor = ::open(in, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return false;
    }
    tools::mp4tool::ByteArray data;
    // Read as the engine's download channel holds a segment: whole, in memory. Large pages spare the
    // fault of every 4 KiB, as the converter does for the file it writes. The file comes in through a
    // small buffer into the reserved room, which is then written once instead of being filled with
    // zeros first and overwritten.
    const auto length = static_cast<size_t>(status.st_size);
    data.buffer.reserve(length);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data.buffer.data()) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data.buffer.data()) + length) & ~(page - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    static char chunk[262144];
    ssize_t count = 0;
    while ((count = ::read(descriptor, chunk, sizeof(chunk))) > 0) {
        data.buffer.append(chunk, static_cast<size_t>(count));
    }
    ::close(descriptor);
    if (count < 0 || data.buffer.size() != length) {
        return false;
    }
    data.size = data.buffer.size();
    tools::mp4tool::FileHandler demuxer(nullptr);
    if (!demuxer.process(data)) {
        return false;
    }
    tools::mp4tool::Mp4Handler writer(nullptr);
    std::string output;
    if (!writer.convert(tools::mp4tool::MediaInfo(), demuxer.audio, demuxer.video, output)) {
        return false;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(output.data(), static_cast<std::streamsize>(output.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s in.ts out.mp4 [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        // Each run writes a new file, as a conversion does: truncating the last run's output would
        // add the freeing of its cached pages, which is no part of converting.
        ::unlink(argv[2]);
        const auto start = std::chrono::steady_clock::now();
        if (!convertFile(argv[1], argv[2])) {
            std::fprintf(stderr, "conversion failed\n");
            return 1;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ms);
    }
    std::printf("%.3f\n", best);
    return 0;
}
