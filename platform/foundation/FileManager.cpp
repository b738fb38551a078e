/*
 * Carries out file operations through the std::filesystem overloads that report by error_code, and
 * through raw POSIX calls where a write has to be flushed and renamed. Methods that take an error
 * pointer pass failures to the fail helpers, which store a message and the path; the other queries
 * answer with an empty, false or partial result. The object has no fields: what carries over
 * between calls is the counter that names temporary files.
 */
#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

namespace fs = std::filesystem;

namespace {
// A null `error` means the caller does not want details, so nothing is built. The default domain
// suits errno codes; a code from another domain must name it.
void fail(std::shared_ptr<Error>* error, long code, const std::string& text, const std::string& path,
          const char* domain = POSIXErrorDomain) {
    if (error) {
        *error = Error::make(domain, code, {{LocalizedDescriptionKey, text}, {"NSFilePath", path}});
    }
}

// On POSIX systems the value of a filesystem error_code is an errno number, which fits the default
// domain.
void fail(std::shared_ptr<Error>* error, const std::error_code& ec, const std::string& path) {
    fail(error, ec.value(), ec.message(), path);
}

bool writeAll(int fd, const std::string& data) {
    const char* next = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        // write may take only part of the data, so the loop advances by what was accepted. With 10
        // bytes left and 4 written, the next call starts 4 bytes on with 6 left.
        ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            // A signal interrupted the call before anything was written; the same bytes are tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}
}  // namespace

FileManager& FileManager::defaultManager() {
    static FileManager manager;
    return manager;
}

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
    std::error_code ec;
    // status follows symbolic links, so a link whose target is missing counts as not existing.
    auto status = fs::status(path, ec);
    bool exists = !ec && fs::exists(status);
    if (isDirectory) {
        *isDirectory = exists && fs::is_directory(status);
    }
    return exists;
}

std::optional<std::uint64_t> FileManager::fileSizeAtPath(const std::string& path) const {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    // The file can disappear after the check above, so the size query has its own error test.
    auto size = fs::file_size(path, ec);
    if (ec) {
        return std::nullopt;
    }
    return size;
}

std::uint64_t FileManager::totalSizeAtPath(const std::string& path) const {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        return fileSizeAtPath(path).value_or(0);
    }
    std::uint64_t total = 0;
    // A missing or unreadable root sets ec at once and gives 0. An error while advancing ends the
    // walk, and the sum so far is returned.
    for (auto it = fs::recursive_directory_iterator(path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Kept apart from ec so that one unreadable entry is left out of the sum without stopping
        // the walk.
        std::error_code entryError;
        if (it->is_regular_file(entryError)) {
            auto size = it->file_size(entryError);
            if (!entryError) {
                total += size;
            }
        }
    }
    return total;
}

std::vector<std::string> FileManager::contentsOfDirectoryAtPath(const std::string& path,
                                                                std::shared_ptr<Error>* error) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // An error part way through also lands here; the names gathered so far are dropped, not
    // returned as if complete.
    if (ec) {
        fail(error, ec, path);
        return {};
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FileManager::subpathsAtPath(const std::string& path) const {
    std::vector<std::string> paths;
    std::error_code ec;
    fs::path root(path);
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // With root "/a", the entry "/a/b/c" is listed as "b/c".
        paths.push_back(it->path().lexically_relative(root).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                        std::shared_ptr<Error>* error) const {
    std::error_code ec;
    if (withIntermediateDirectories) {
        fs::create_directories(path, ec);
        // create_directories returns false without an error when the folder already exists, so
        // success is judged by what is at the path afterwards.
        if (!ec && fs::is_directory(path, ec)) {
            return true;
        }
        if (!ec) {
            ec = std::make_error_code(std::errc::file_exists);
        }
    } else if (fs::create_directory(path, ec)) {
        return true;
    } else if (!ec) {
        // The folder was already there: without intermediates that is a failure, as a plain mkdir.
        ec = std::make_error_code(std::errc::file_exists);
    }
    fail(error, ec, path);
    return false;
}

bool FileManager::removeItemAtPath(const std::string& path, std::shared_ptr<Error>* error) const {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link with a missing target can still be
    // removed.
    if (!fs::exists(fs::symlink_status(path, ec))) {
        fail(error, CocoaErrorFileNoSuchFile, "No such file or directory", path, CocoaErrorDomain);
        return false;
    }
    fs::remove_all(path, ec);
    if (ec) {
        fail(error, ec, path);
        return false;
    }
    return true;
}

bool FileManager::moveItemAtPath(const std::string& from, const std::string& to,
                                 std::shared_ptr<Error>* error) const {
    std::error_code ec;
    // The link itself is examined here too: even a dangling link at the destination blocks the
    // move.
    if (fs::exists(fs::symlink_status(to, ec))) {
        // Moving never replaces what is already at the destination.
        fail(error, EEXIST, "File exists", to);
        return false;
    }
    fs::rename(from, to, ec);
    if (ec) {
        fail(error, ec, from);
        return false;
    }
    return true;
}

std::optional<std::string> FileManager::contentsAtPath(const std::string& path) const {
    std::error_code ec;
    // On POSIX a folder can be opened for reading, so the open test below would not reliably
    // refuse it.
    if (fs::is_directory(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return data;
}

bool FileManager::writeToFile(const std::string& path, const std::string& data, bool atomically,
                              std::shared_ptr<Error>* error) const {
    static std::atomic<unsigned> counter{0};
    std::string target = path;
    if (atomically) {
        // The process id separates processes and the counter separates calls within one: the third
        // atomic write of "a.json" in process 42 goes to "a.json.tmp.42.2". Staying in the
        // target's folder keeps the rename on one file system.
        target = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    }
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail(error, errno, std::strerror(errno), path);
        return false;
    }
    // The data is flushed before the rename, or a crash could leave the new name pointing at
    // contents that never reached the disk.
    bool ok = writeAll(fd, data) && (!atomically || ::fsync(fd) == 0);
    int savedErrno = errno;
    // close stands on the left of && so that the descriptor is released even when writing has
    // failed.
    ok = (::close(fd) == 0) && ok;
    if (ok && atomically && ::rename(target.c_str(), path.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (ok && atomically) {
        // The rename lives in the folder's entry list: flush that too, or a power cut right after a
        // reported success can bring back the old contents.
        std::string folder = fs::path(path).parent_path().string();
        int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    if (!ok) {
        // Only a temporary file is deleted; in a direct write `target` is the caller's own path.
        if (atomically) {
            ::unlink(target.c_str());
        }
        fail(error, savedErrno, std::strerror(savedErrno), path);
    }
    return ok;
}
