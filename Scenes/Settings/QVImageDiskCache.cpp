/*
 * Locates, measures and empties the shared image loader's disk folder, and sweeps stack logs out
 * of the temporary folder. Nothing is kept between calls, so each size is measured afresh. The
 * functions that walk a folder first check its root with isRealDirectory and do nothing if that
 * fails.
 */
#include "Scenes/Settings/QVImageDiskCache.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "App/View/WebImageLoader.h"
#include "platform/foundation/Sandbox.h"

namespace fs = std::filesystem;

namespace QVImageDiskCache {

namespace {

// A missing path or a failed lookup yields another file type, so both count as no directory.
bool isRealDirectory(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

}  // namespace

std::string directory() {
    return WebImageLoader::sharedLoader()->diskDirectory();
}

std::uint64_t diskSize() {
    fs::path root = directory();
    if (!isRealDirectory(root)) {
        return 0;
    }
    std::uint64_t total = 0;
    std::error_code error;
    // An error ends the walk, and the sum so far is returned.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (it->symlink_status(statusError).type() != fs::file_type::regular) {
            continue;
        }
        auto size = it->file_size(statusError);
        if (!statusError) {
            total += size;
        }
    }
    return total;
}

void clearDisk() {
    fs::path root = directory();
    if (!isRealDirectory(root)) {
        return;
    }
    std::error_code error;
    // Collected first, since deleting entries under a running directory iterator may or may not
    // show in it.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    for (const auto& entry : entries) {
        std::error_code removeError;
        // remove_all deletes a link itself, never what it points at.
        fs::remove_all(entry, removeError);
    }
}

void removeStackLogs() {
    fs::path root = Sandbox::temporaryDirectory();
    if (!isRealDirectory(root)) {
        return;
    }
    std::vector<fs::path> doomed;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        // Matched on the path below root, so the root's own name cannot doom everything.
        if (it->path().lexically_relative(root).string().find("stack-logs") != std::string::npos) {
            doomed.push_back(it->path());
        }
    }
    for (const auto& path : doomed) {
        std::error_code removeError;
        fs::remove_all(path, removeError);
    }
}

// 0 gives "0M", 1 gives "0.00M" and 1572864 gives "1.50M".
std::string sizeText(std::uint64_t bytes) {
    double megabytes = static_cast<double>(bytes) / 1024 / 1024;
    char text[64];
    std::snprintf(text, sizeof text, bytes ? "%.2fM" : "%.0fM", megabytes);
    return text;
}

}  // namespace QVImageDiskCache
