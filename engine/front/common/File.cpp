#include "engine/front/common/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace core::common {

const std::string File::separator = "/";

namespace {

std::string normalized(const std::string& path) {
    std::string copy = path;
    File::normalizePath(copy);
    return copy;
}

std::string modeText(int mode) {
    std::string text;
    bool plus = false;
    if ((mode & File::ModeRead) != 0) {
        text = "r";
        plus = (mode & File::ModeWrite) != 0;
    } else if ((mode & File::ModeWrite) != 0) {
        text = "w";
    } else {
        text = "r";
        plus = true;
    }
    bool textMode = (mode & File::ModeText) != 0 && (mode & File::ModeBinary) == 0;
    text += textMode ? "t" : "b";
    if (plus) {
        text += "+";
    }
    return text;
}

}  // namespace

File::~File() {
    close();
}

bool File::open(const std::string& path, int mode) {
    if (stream_ != nullptr) {
        errno = EEXIST;
        return false;
    }
    path_ = normalized(path);
    mode_ = mode;
    // glibc ignores "t"; binary and text are the same on this platform.
    std::string text = modeText(mode);
    if (text[1] == 't') {
        text.erase(1, 1);
    }
    stream_ = std::fopen(path_.c_str(), text.c_str());
    if (stream_ == nullptr) {
        return false;
    }
    if ((mode & ModeLock) != 0 && !lock(0, kLockToEnd, true)) {
        int error = errno;
        std::fclose(stream_);
        stream_ = nullptr;
        errno = error;
        return false;
    }
    return true;
}

bool File::close() {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return false;
    }
    if ((mode_ & ModeLock) != 0) {
        unlock(0, kLockToEnd);
    }
    bool ok = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return ok;
}

size_t File::readBlock(void* buffer, size_t itemSize, size_t count) {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return 0;
    }
    return std::fread(buffer, itemSize, count, stream_);
}

size_t File::writeBlock(const void* data, size_t itemSize, size_t count) {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return 0;
    }
    return std::fwrite(data, itemSize, count, stream_);
}

int64_t File::read(std::string& text, int64_t length) {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return 0;
    }
    char buffer[8192];
    int64_t total = 0;
    while (total < length) {
        size_t want = static_cast<size_t>(std::min<int64_t>(length - total, sizeof(buffer)));
        size_t got = std::fread(buffer, 1, want, stream_);
        text.append(buffer, got);
        total += static_cast<int64_t>(got);
        if (got < want) {
            break;
        }
    }
    return total;
}

int64_t File::write(const void* data, int64_t length, int64_t chunkSize) {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return 0;
    }
    if (chunkSize <= 0) {
        chunkSize = length;
    }
    const char* bytes = static_cast<const char*>(data);
    int64_t total = 0;
    while (total < length) {
        size_t piece = static_cast<size_t>(std::min(length - total, chunkSize));
        size_t written = std::fwrite(bytes + total, 1, piece, stream_);
        if (written == 0) {
            break;
        }
        total += static_cast<int64_t>(written);
    }
    return total;
}

bool File::readLine(std::string& text, int length) {
    text.clear();
    if (stream_ == nullptr) {
        errno = ENOENT;
        return false;
    }
    if (length <= 1) {
        return false;
    }
    std::vector<char> buffer(static_cast<size_t>(length));
    if (std::fgets(buffer.data(), length, stream_) == nullptr) {
        return false;
    }
    text = buffer.data();
    return true;
}

bool File::seek(int64_t offset, int origin) {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return false;
    }
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    return fseeko(stream_, static_cast<off_t>(offset), whence) == 0;
}

int64_t File::tell() {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return -1;
    }
    return static_cast<int64_t>(ftello(stream_));
}

int64_t File::getSize() {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return -1;
    }
    std::fflush(stream_);
    struct stat status;
    if (fstat(fileno(stream_), &status) != 0) {
        return -1;
    }
    return static_cast<int64_t>(status.st_size);
}

bool File::truncate(int64_t length) {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return false;
    }
    std::fflush(stream_);
    return ftruncate(fileno(stream_), static_cast<off_t>(length)) == 0;
}

bool File::flush() {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return false;
    }
    return std::fflush(stream_) == 0;
}

bool File::lockRange(int64_t offset, uint64_t length, int command, short type) {
    if (stream_ == nullptr) {
        errno = ENOENT;
        return false;
    }
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = length == kLockToEnd ? 0 : static_cast<off_t>(length);
    // Open-file-description locks also keep two File objects of one process apart.
    return fcntl(fileno(stream_), command, &range) == 0;
}

bool File::lock(int64_t offset, uint64_t length, bool nonBlocking) {
    return lockRange(offset, length, nonBlocking ? F_OFD_SETLK : F_OFD_SETLKW, F_WRLCK);
}

bool File::unlock(int64_t offset, uint64_t length) {
    return lockRange(offset, length, F_OFD_SETLK, F_UNLCK);
}

size_t File::normalizePath(std::string& path) {
    size_t count = 0;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
            ++count;
        }
    }
    return count;
}

bool File::exists(const std::string& path) {
    struct stat status;
    return ::stat(normalized(path).c_str(), &status) == 0;
}

std::string File::getDirectory(const std::string& path) {
    std::string p = normalized(path);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    if (slash == 0) {
        return "/";
    }
    return p.substr(0, slash);
}

std::string File::getFileName(const std::string& path) {
    std::string p = normalized(path);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string File::getExtension(const std::string& path) {
    std::string p = normalized(path);
    size_t dot = p.rfind('.');
    if (dot == std::string::npos || dot + 1 == p.size()) {
        return "";
    }
    size_t slash = p.rfind('/');
    if (slash != std::string::npos && dot < slash) {
        return "";
    }
    return p.substr(dot + 1);
}

bool File::createDirectories(const std::string& path, int mode, bool recursive) {
    std::string p = normalized(path);
    mode_t permissions = mode == 0 ? 0755 : static_cast<mode_t>(mode);
    if (!recursive) {
        return ::mkdir(p.c_str(), permissions) == 0;
    }
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i < p.size() && p[i] != '/') {
            continue;
        }
        std::string prefix = p.substr(0, i);
        if (exists(prefix)) {
            continue;
        }
        if (::mkdir(prefix.c_str(), permissions) != 0) {
            return false;
        }
    }
    return true;
}

bool File::rename(const std::string& from, const std::string& to, bool replace) {
    std::string source = normalized(from);
    std::string target = normalized(to);
    if (replace && exists(target)) {
        ::unlink(target.c_str());
    }
    return ::rename(source.c_str(), target.c_str()) == 0;
}

bool File::remove(const std::string& path) {
    return ::unlink(normalized(path).c_str()) == 0;
}

bool File::copy(const std::string& from, const std::string& to, bool overwrite) {
    std::string source = normalized(from);
    std::string target = normalized(to);
    struct stat sourceStatus;
    struct stat targetStatus;
    bool sameFile = ::stat(source.c_str(), &sourceStatus) == 0 &&
                    ::stat(target.c_str(), &targetStatus) == 0 &&
                    sourceStatus.st_dev == targetStatus.st_dev && sourceStatus.st_ino == targetStatus.st_ino;
    // Opening the target truncates it, so the same file under another name would be lost.
    if (source == target || sameFile || (!overwrite && exists(target))) {
        errno = EEXIST;
        return false;
    }
    File in;
    if (!in.open(source, ModeRead | ModeBinary)) {
        return false;
    }
    File out;
    if (!out.open(target, ModeWrite | ModeBinary)) {
        return false;
    }
    std::vector<char> buffer(102400);
    bool ok = true;
    int error = 0;
    for (;;) {
        size_t got = in.readBlock(buffer.data(), 1, buffer.size());
        if (got == 0) {
            if (std::ferror(in.stream_)) {
                ok = false;
                error = errno;
            }
            break;
        }
        if (out.writeBlock(buffer.data(), 1, got) != got) {
            ok = false;
            error = errno;
            break;
        }
    }
    if (!out.close() && ok) {
        ok = false;
        error = errno;
    }
    in.close();
    if (!ok) {
        errno = error;
    }
    return ok;
}

bool File::listDirectory(const std::string& path, std::map<std::string, FileInfo>& entries, bool withInfo,
                         size_t maxEntries) {
    std::string directory = normalized(path);
    DIR* handle = ::opendir(directory.c_str());
    if (handle == nullptr) {
        return false;
    }
    entries.clear();
    while (struct dirent* entry = ::readdir(handle)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        FileInfo info;
        if (withInfo) {
            getInfo(directory + "/" + name, info);
        }
        entries[name] = info;
        if (maxEntries != 0 && entries.size() >= maxEntries) {
            break;
        }
    }
    ::closedir(handle);
    return true;
}

bool File::removeDirectory(const std::string& path, bool recursive) {
    std::string directory = normalized(path);
    if (recursive) {
        std::map<std::string, FileInfo> entries;
        if (!listDirectory(directory, entries, true)) {
            return false;
        }
        for (const auto& entry : entries) {
            const std::string& name = entry.first;
            std::string child = directory + "/" + name;
            // A link to a directory is removed as a link: never walk into what it points at.
            struct stat status;
            bool isDirectory = ::lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
            bool removed = isDirectory ? removeDirectory(child, true) : remove(child);
            if (!removed) {
                return false;
            }
        }
    }
    return ::rmdir(directory.c_str()) == 0;
}

FileInfo File::getInfo(const std::string& path) {
    FileInfo info;
    getInfo(path, info);
    return info;
}

bool File::getInfo(const std::string& path, FileInfo& info) {
    info = FileInfo();
    struct stat status;
    if (::stat(normalized(path).c_str(), &status) != 0) {
        return false;
    }
    info.isDirectory = S_ISDIR(status.st_mode);
    info.changeTime = static_cast<int64_t>(status.st_ctime);
    info.modifyTime = static_cast<int64_t>(status.st_mtime);
    info.accessTime = static_cast<int64_t>(status.st_atime);
    info.size = static_cast<int64_t>(status.st_size);
    return true;
}

size_t File::sanitizeName(std::string& name, const std::string& replacement) {
    static const std::string kUnsafe = "/\\:;*?\"<>|&";
    std::string result;
    size_t count = 0;
    for (char c : name) {
        if (kUnsafe.find(c) != std::string::npos) {
            result += replacement;
            ++count;
        } else {
            result += c;
        }
    }
    name.swap(result);
    return count;
}

std::string File::sanitizedName(const std::string& name, const std::string& replacement) {
    std::string copy = name;
    sanitizeName(copy, replacement);
    return copy;
}

}  // namespace core::common
