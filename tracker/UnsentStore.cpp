#include "tracker/UnsentStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/foundation/Sandbox.h"
#include "tracker/TrackerUtil.h"

namespace orlis {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempPrefix = ".part-";
// Ends the name of a file set aside as too large for a frame.
constexpr std::string_view kAsideSuffix = ".large";

bool setAsideName(const std::string& name) {
    return name.size() > kAsideSuffix.size() &&
           name.compare(name.size() - kAsideSuffix.size(), kAsideSuffix.size(), kAsideSuffix) == 0;
}

// The time stamp a stored name begins with, or -1 when the name is not one of ours.
int64_t stampOf(std::string name) {
    if (setAsideName(name)) {
        name.resize(name.size() - kAsideSuffix.size());
    }
    if (name.empty() || name.size() > 40) {
        return -1;
    }
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || digits > 18) {
        return -1;
    }
    if (digits < name.size()) {
        if (name[digits] != '_' || digits + 1 == name.size()) {
            return -1;
        }
        for (size_t i = digits + 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') {
                return -1;
            }
        }
    }
    return std::strtoll(name.substr(0, digits).c_str(), nullptr, 10);
}

// A folder name that is a decimal int (with an optional minus sign), as the store writes them.
bool folderNumber(const std::string& name, int& value) {
    if (name.empty() || name.size() > 11) {
        return false;
    }
    size_t at = name[0] == '-' ? 1 : 0;
    if (at == name.size()) {
        return false;
    }
    for (size_t i = at; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    long long parsed = std::strtoll(name.c_str(), nullptr, 10);
    if (parsed < INT32_MIN || parsed > INT32_MAX || std::to_string(parsed) != name) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool olderFirst(const StoredFile& a, const StoredFile& b) {
    if (a.stamp != b.stamp) {
        return a.stamp < b.stamp;
    }
    if (a.path.size() != b.path.size()) {
        return a.path.size() < b.path.size();
    }
    return a.path < b.path;
}

}  // namespace

const std::vector<std::string>& UnsentStore::kindFolders() {
    // Read by the processor's threads, which may still run while the process exits.
    static const auto* folders =
        new std::vector<std::string>{"EnvironmentRequest", "AppRequest",       "EventRequest",
                                     "VideoPlayRequest",   "MusicPlayRequest", "WidgetRequest"};
    return *folders;
}

std::string UnsentStore::root() {
    return documentsPath() + "/Unsent";
}

std::string UnsentStore::legacyRoot() {
    return Sandbox::cachesDirectory() + "/Unsent";
}

std::string UnsentStore::folder(int typeIndex, int pri, int ext) {
    return root() + "/" + kindFolders().at(static_cast<size_t>(typeIndex)) + "/" + std::to_string(pri) + "/" +
           std::to_string(ext);
}

std::string UnsentStore::write(int typeIndex, int pri, int ext, const std::string& bytes) {
    std::string dir = folder(typeIndex, pri, ext);
    makeDirs(dir, 0755);
    std::string name = std::to_string(nowMs());
    std::error_code error;
    for (int n = 1; fs::exists(dir + "/" + name, error); ++n) {
        name = std::to_string(nowMs()) + "_" + std::to_string(n);
    }
    std::string path = dir + "/" + name;
    std::string temp = dir + "/" + kTempPrefix + name;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return {};
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(temp, error);
            return {};
        }
    }
    fs::rename(temp, path, error);
    if (error) {
        fs::remove(temp, error);
        return {};
    }
    return path;
}

std::string UnsentStore::setAside(const std::string& path) {
    if (setAsideName(fs::path(path).filename().string())) {
        return path;
    }
    std::string aside = path + std::string(kAsideSuffix);
    std::error_code error;
    fs::rename(path, aside, error);
    return error ? std::string() : aside;
}

std::vector<StoredFile> UnsentStore::list(int typeIndex, int pri, int ext) {
    std::vector<StoredFile> files;
    std::error_code error;
    fs::directory_iterator it(folder(typeIndex, pri, ext), error);
    if (error) {
        return files;
    }
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.rfind(kTempPrefix, 0) == 0) {
            // Either a save in progress on another thread or the leftover of an interrupted one; only the
            // tidying pass, which holds the store's lock, may tell them apart and remove it.
            continue;
        }
        StoredFile file;
        file.path = entry.path().string();
        file.typeIndex = typeIndex;
        file.pri = pri;
        file.ext = ext;
        file.stamp = stampOf(name);
        file.tooLarge = setAsideName(name);
        std::error_code sizeError;
        auto size = entry.is_regular_file(sizeError) ? entry.file_size(sizeError) : 0;
        file.bytes = sizeError ? 0 : static_cast<int64_t>(size);
        if (file.stamp < 0 || !entry.is_regular_file(sizeError)) {
            logLine("UnsentStore", "removing unknown entry:%s", file.path.c_str());
            fs::remove_all(entry.path(), error);
            continue;
        }
        files.push_back(file);
    }
    std::sort(files.begin(), files.end(), olderFirst);
    return files;
}

namespace {

// The folders under `dir` whose names are decimal numbers, in increasing order.
std::vector<int> numberedFolders(const std::string& dir) {
    std::vector<int> found;
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error) {
        return found;
    }
    for (const auto& entry : it) {
        int value = 0;
        if (entry.is_directory(error) && folderNumber(entry.path().filename().string(), value)) {
            found.push_back(value);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::vector<int> UnsentStore::priorities(int typeIndex) {
    return numberedFolders(root() + "/" + kindFolders().at(static_cast<size_t>(typeIndex)));
}

std::vector<int> UnsentStore::extensions(int typeIndex, int pri) {
    return numberedFolders(root() + "/" + kindFolders().at(static_cast<size_t>(typeIndex)) + "/" +
                           std::to_string(pri));
}

std::vector<StoredFile> UnsentStore::all() {
    std::vector<StoredFile> files;
    for (int type = 0; type < static_cast<int>(kindFolders().size()); ++type) {
        for (int pri : priorities(type)) {
            for (int ext : extensions(type, pri)) {
                auto some = list(type, pri, ext);
                files.insert(files.end(), some.begin(), some.end());
            }
        }
    }
    std::sort(files.begin(), files.end(), olderFirst);
    return files;
}

int UnsentStore::removeUnknown() {
    int removed = 0;
    std::error_code error;
    auto drop = [&](const fs::path& path) {
        logLine("UnsentStore", "removing unknown entry:%s", path.string().c_str());
        removed += fs::remove_all(path, error) > 0 ? 1 : 0;
    };
    fs::directory_iterator kinds(root(), error);
    if (error) {
        return 0;
    }
    const auto& known = kindFolders();
    for (const auto& kind : kinds) {
        std::string name = kind.path().filename().string();
        if (!kind.is_directory(error) || std::find(known.begin(), known.end(), name) == known.end()) {
            drop(kind.path());
            continue;
        }
        for (const auto& pri : fs::directory_iterator(kind.path(), error)) {
            int value = 0;
            if (!pri.is_directory(error) || !folderNumber(pri.path().filename().string(), value)) {
                drop(pri.path());
                continue;
            }
            for (const auto& ext : fs::directory_iterator(pri.path(), error)) {
                if (!ext.is_directory(error) || !folderNumber(ext.path().filename().string(), value)) {
                    drop(ext.path());
                    continue;
                }
                for (const auto& file : fs::directory_iterator(ext.path(), error)) {
                    // An interrupted write: its message was never stored.
                    if (file.path().filename().string().rfind(kTempPrefix, 0) == 0) {
                        drop(file.path());
                    }
                }
            }
        }
    }
    return removed;
}

int UnsentStore::prune(int maxFiles, int64_t maxBytes) {
    auto files = all();
    int64_t total = 0;
    for (const auto& file : files) {
        total += file.bytes;
    }
    int removed = 0;
    size_t count = files.size();
    std::error_code error;
    for (const auto& file : files) {
        if (static_cast<int64_t>(count) <= maxFiles && total <= maxBytes) {
            break;
        }
        fs::remove(file.path, error);
        --count;
        total -= file.bytes;
        ++removed;
        logLine("UnsentStore", "store full, removed oldest:%s", file.path.c_str());
    }
    return removed;
}

int UnsentStore::migrateLegacy() {
    std::error_code error;
    std::string legacy = legacyRoot();
    if (!fs::exists(legacy, error)) {
        return 0;
    }
    int moved = 0;
    int stayed = 0;
    const auto& known = kindFolders();
    for (int type = 0; type < static_cast<int>(known.size()); ++type) {
        for (int pri : numberedFolders(legacy + "/" + known[static_cast<size_t>(type)])) {
            std::string priDir = legacy + "/" + known[static_cast<size_t>(type)] + "/" + std::to_string(pri);
            fs::directory_iterator exts(priDir, error);
            if (error) {
                error.clear();
                continue;
            }
            for (const auto& extEntry : exts) {
                int ext = 0;
                if (!extEntry.is_directory(error) ||
                    !folderNumber(extEntry.path().filename().string(), ext)) {
                    continue;
                }
                for (const auto& file : fs::directory_iterator(extEntry.path(), error)) {
                    std::string name = file.path().filename().string();
                    if (stampOf(name) < 0 || !file.is_regular_file(error)) {
                        continue;
                    }
                    std::string dir = folder(type, pri, ext);
                    makeDirs(dir, 0755);
                    std::string target = dir + "/" + name;
                    for (int n = 1; fs::exists(target, error); ++n) {
                        target = dir + "/" + std::to_string(stampOf(name)) + "_" + std::to_string(1000 + n);
                    }
                    fs::rename(file.path(), target, error);
                    if (error) {
                        // Another file system: copy, then remove.
                        error.clear();
                        if (fs::copy_file(file.path(), target, error)) {
                            fs::remove(file.path(), error);
                        }
                    }
                    moved += error ? 0 : 1;
                    stayed += error ? 1 : 0;
                    error.clear();
                }
            }
        }
    }
    // A message that could not be moved stays where it is, for the next start to try again.
    if (stayed == 0) {
        fs::remove_all(legacy, error);
    } else {
        logLine("UnsentStore", "%d stored messages stay in %s", stayed, legacy.c_str());
    }
    if (moved > 0) {
        logLine("UnsentStore", "moved %d stored messages from %s", moved, legacy.c_str());
    }
    return moved;
}

}  // namespace orlis
