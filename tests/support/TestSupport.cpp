/*
 * Gives tests a sandbox folder, runs outside tools through the shell, waits on conditions, and
 * reads, writes and makes small files. What the helpers share is the process environment: TempHome
 * swaps PALVUE_HOME and puts it back, while the lookups of tools, source folder and CI read their
 * variables afresh on each call. probePacketTimes runs its command through runCommand and parses
 * the text that comes back. findTool answers an empty string and runCommand -1 when they fail,
 * which leaves the decision to the caller.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/MissingTool.h"

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace testing_support {

namespace fs = std::filesystem;

TempHome::TempHome(bool setHome) : setHome_(setHome) {
    std::random_device rd;
    for (;;) {
        auto candidate = fs::temp_directory_path() /
                         ("palvue-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        // False when the folder already exists, so two objects never share one: a taken name leads
        // to another random number.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            break;
        }
    }
    if (setHome_) {
        // The value is copied, since the later setenv may invalidate the pointer getenv gave. The
        // flag tells a variable that was set but empty from one that was not set at all.
        if (const char* previous = std::getenv("PALVUE_HOME")) {
            hadPreviousHome_ = true;
            previousHome_ = previous;
        }
        ::setenv("PALVUE_HOME", path_.c_str(), 1);
    }
}

// Each object puts back the value it found, so nested ones must go in reverse order of their
// making.
TempHome::~TempHome() {
    if (setHome_) {
        if (hadPreviousHome_) {
            ::setenv("PALVUE_HOME", previousHome_.c_str(), 1);
        } else {
            ::unsetenv("PALVUE_HOME");
        }
    }
    // The overload with an error code does not report a failed removal by throwing, which would
    // end the process from inside a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path sourceDir() {
    if (const char* dir = std::getenv("PALVUE_SOURCE_DIR")) {
        return dir;
    }
    return PALVUE_SOURCE_DIR_FALLBACK;
}

std::string findTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) {
        return {};
    }
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

// Only the exact text "true" counts; "1" or "TRUE" is treated like a developer's machine.
bool onCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

::testing::TestPartResult::Type missingToolResult() {
    return onCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

const char* missingToolNote() {
    return onCi() ? "CI=true, where scripts/deps installs every tool, yet one this test needs is missing"
                  : "";
}

const char* uncheckableNote() {
    return onCi() ? "CI=true, yet this machine cannot check what this test promises" : "";
}

int runCommand(const std::string& command, std::string* out) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return -1;
    }
    // The pipe is read to its end before pclose waits for the child, since a child with more
    // output than the pipe holds would block on writing. Standard error is not captured.
    std::array<char, 4096> buffer{};
    std::string collected;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        collected.append(buffer.data(), n);
    }
    int status = ::pclose(pipe);
    if (out) {
        *out = std::move(collected);
    }
    // An exit status of 3 comes back as 3; a shell ended by a signal gives -1, the same as a
    // failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The condition is asked before the clock is looked at, so it gets at least one ask even with a
// bound of zero. A slow ask is not interrupted and can carry the wait past the bound.
bool pollUntil(const std::function<bool()>& done, std::chrono::seconds bound) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + bound;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline)
            return false;
        // A short pause between asks leaves the machine to the servers being asked; past the first second
        // the wait is a long one, and asking less often spares the processor most of what the asking cost.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(now - start < std::chrono::seconds(1) ? 10 : 50));
    }
    return true;
}

std::map<int, std::vector<double>> probePacketTimes(const std::string& ffprobe, const std::string& options,
                                                    const std::string& url, std::string* out) {
    std::string text;
    runCommand(ffprobe + " -v error " + options +
                   " -show_entries packet=stream_index,dts_time -of csv=p=0 '" + url + "'",
               &text);
    std::map<int, std::vector<double>> times;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos || line.substr(comma + 1) == "N/A")
            continue;
        // For "1,0.04" atoi stops at the comma and gives stream 1, and atof starts after it and
        // gives 0.04. Times keep the order of the output lines.
        times[std::atoi(line.c_str())].push_back(std::atof(line.c_str() + comma + 1));
    }
    if (out)
        *out = std::move(text);
    return times;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string pngPicture(int width, int height) {
    auto bigEndian = [](std::string& out, std::uint32_t value) {
        for (int shift : {24, 16, 8, 0}) {
            out.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    };
    // The length counts the body alone, while the checksum covers the type and the body, as PNG
    // requires.
    auto chunk = [&](const char* type, const std::string& body) {
        std::string typed = type + body;
        std::string out;
        bigEndian(out, static_cast<std::uint32_t>(body.size()));
        out += typed;
        bigEndian(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                        static_cast<uInt>(typed.size()))));
        return out;
    };
    std::string header;
    bigEndian(header, static_cast<std::uint32_t>(width));
    bigEndian(header, static_cast<std::uint32_t>(height));
    // The explicit length keeps the zero bytes, at the first of which a plain literal would end.
    header += std::string("\x08\x06\0\0\0", 5);
    // Rows of transparent pixels, each after its filter byte.
    std::string rows(
        static_cast<size_t>(std::max(height, 0)) * (1 + 4 * static_cast<size_t>(std::max(width, 0))), '\0');
    // For a 2 by 3 picture the rows take 3 * (1 + 4 * 2) = 27 bytes. compress needs room for the
    // worst case and writes the real size back into packedSize, to which the string is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

void writeFile(const fs::path& path, const std::string& data) {
    // An ofstream does not make missing folders, so they have to exist before it opens the file.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

}  // namespace testing_support
