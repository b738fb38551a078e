// Cached data items and local files of finished downloads.

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/front/entrance/LocalFileCache.h"
#include "engine/front/entrance/RequestValues.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/FileBody.h"
#include "engine/transport/http/HttpConnection.h"

namespace core::entrance {

namespace {

std::string extensionOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot + 1 >= path.size() || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot + 1);
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool hasParentStep(const std::string& path) {
    for (size_t at = path.find(".."); at != std::string::npos; at = path.find("..", at + 1)) {
        bool starts = at == 0 || path[at - 1] == '/';
        bool ends = at + 2 == path.size() || path[at + 2] == '/';
        if (starts && ends)
            return true;
    }
    return false;
}

// A folder's canonical form, worked out once per folder text: the engine's folders are settings of
// its start, and resolving them again for every file served would cost more than serving it.
// Shared so that a caller's copy outlives the entry when the table is emptied to stay small.
std::shared_ptr<const std::string> canonicalFolder(const std::string& folder) {
    thread_local std::unordered_map<std::string, std::shared_ptr<const std::string>> known;
    auto found = known.find(folder);
    if (found != known.end())
        return found->second;
    if (known.size() >= 16)
        known.clear();
    std::error_code error;
    std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    return known[folder] = std::make_shared<const std::string>(error ? std::string() : root.string());
}

// Whether a resolved absolute path lies inside a folder given by its resolved form.
bool underFolder(std::string_view path, std::string_view root) {
    if (root.empty() || path.compare(0, root.size(), root) != 0)
        return false;
    return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}

// A descriptor of a folder to open files beneath, opened once per folder text (see canonicalFolder);
// -1 while it cannot be opened, tried again next time since the folder may yet be made.
int folderDescriptor(const std::string& folder) {
    thread_local std::unordered_map<std::string, int> known;
    auto found = known.find(folder);
    if (found != known.end())
        return found->second;
    int descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    if (known.size() >= 16) {
        for (const auto& entry : known)
            ::close(entry.second);
        known.clear();
    }
    return known[folder] = descriptor;
}

// Opens a file for reading at a path inside `folder`, with the kernel refusing any resolution that
// leaves the folder, through "..", links or otherwise; -1 when it cannot. A FIFO or device opens
// without waiting or becoming the controlling terminal and is then refused as not a regular file.
int openBeneath(const std::string& folder, const std::string& inside) {
    int root = folderDescriptor(folder);
    if (root < 0 || inside.empty())
        return -1;
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, root, inside.c_str(), &how, sizeof(how)));
}

// Reads the whole of `size` bytes from `offset`; false when the file holds fewer.
bool readFully(int descriptor, char* data, size_t size, uint64_t offset) {
    while (size > 0) {
        ssize_t got = ::pread(descriptor, data, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace

bool HlsServer::pathWithin(const std::string& path, const std::vector<std::string>& folders) {
    if (path.empty() || path[0] != '/' || hasParentStep(path))
        return false;
    std::error_code error;
    std::string file = std::filesystem::weakly_canonical(path, error).string();
    if (error)
        return false;
    for (const auto& folder : folders) {
        if (underFolder(file, *canonicalFolder(folder)))
            return true;
    }
    return false;
}

bool HlsServer::localFileAllowed(const std::string& path) const {
    return pathWithin(path, {enviroment_.dataDirectory, enviroment_.dataHome});
}

bool HlsServer::servePlayCaches(const Request& request) {
    auto key = request->params.find("key");
    auto mime = request->params.find("mime");
    std::string type = mime == request->params.end() ? std::string("text/plain") : mime->second;
    if (!headerSafe(type)) {
        request->sendResponse(400, "Bad Request", "text/plain", "400 - Invalid mime");
        return true;
    }
    auto found = enviroment_.keyDataCache.find(key == request->params.end() ? std::string() : key->second);
    if (found == enviroment_.keyDataCache.end()) {
        request->sendResponse(404, "Not Found", "text/plain", "Cache Not Found");
    } else {
        request->sendResponse(200, "OK", type, found->second.second);
    }
    return true;
}

bool HlsServer::servePlayFile(const Request& request) {
    // Routed for compatibility but never had content: answered like an unsupported path.
    request->sendResponse(404, "Not Found", "", "404 - Page Not Found");
    return true;
}

bool HlsServer::servePlayLocals(const Request& request) {
    std::string requestExt = extensionOf(request->path);
    auto fileParam = request->params.find("file");
    auto mimeParam = request->params.find("mime");
    std::string file = fileParam == request->params.end() ? std::string() : fileParam->second;
    std::string mime = mimeParam == request->params.end() ? std::string() : mimeParam->second;
    std::string fileExt = extensionOf(file);

    int code = 200;
    std::string reason = "OK";
    std::string type;
    std::string body;
    int descriptor = -1;
    struct stat info {};
    // A path inside an allowed folder as written opens in one call that cannot leave the folder;
    // anything else (and whatever that call refuses) takes the full check of every part of the path.
    auto openInside = [&]() {
        if (file[0] != '/' || hasParentStep(file))
            return -1;
        for (const std::string* folder : {&enviroment_.dataDirectory, &enviroment_.dataHome}) {
            std::string_view written(*folder);
            while (written.size() > 1 && written.back() == '/')
                written.remove_suffix(1);
            std::shared_ptr<const std::string> canonical = canonicalFolder(*folder);
            for (std::string_view root : {written, std::string_view(*canonical)}) {
                if (!root.empty() && underFolder(file, root)) {
                    int opened =
                        openBeneath(std::string(root), file.substr(std::min(file.size(), root.size() + 1)));
                    if (opened >= 0)
                        return opened;
                }
            }
        }
        return -1;
    };
    // A small file served before is answered from what was kept of it while a fresh look at the path
    // finds the very file it was read from, unchanged: the same file, whichever way the path now
    // leads, so nothing outside the folders can be reached this way. Only paths written inside a
    // folder are looked up; the others take the full check each time.
    std::shared_ptr<const std::string> cached;
    auto cachedInside = [&]() -> std::shared_ptr<const std::string> {
        if (file[0] != '/' || hasParentStep(file))
            return nullptr;
        for (const std::string* folder : {&enviroment_.dataDirectory, &enviroment_.dataHome}) {
            std::string_view written(*folder);
            while (written.size() > 1 && written.back() == '/')
                written.remove_suffix(1);
            if (written.empty() || written.size() + 1 >= file.size() || !underFolder(file, written))
                continue;
            // Looked at from the folder's descriptor, which spares walking the folder's own path.
            int root = folderDescriptor(std::string(written));
            const char* inside = file.c_str() + written.size() + (written.back() == '/' ? 0 : 1);
            if (root < 0 || *inside == '/' || ::fstatat(root, inside, &info, 0) != 0 ||
                !S_ISREG(info.st_mode))
                return nullptr;
            return localFiles_->find(file, info);
        }
        return nullptr;
    };
    // The type goes into the reply head. The system reads the path only up to a NUL, so a path with
    // one (or any control character) could open another file than the extension checked here says.
    if (!headerSafe(mime)) {
        code = 400;
        reason = "Invalid Mime";
    } else if (!headerSafe(file)) {
        code = 400;
        reason = "Invalid File Path";
    } else if (fileExt != "m3u8" && fileExt != "ts" && fileExt != "mp4") {
        code = 403;
        reason = "File Extension Not Allow";
    } else if (file.empty()) {
        code = 404;
        reason = "File Path Empty";
    } else if (requestExt != "m3u8" && (cached = cachedInside()) != nullptr) {
        // Answered from memory below, the file left unopened.
    } else if ((descriptor = openInside()) >= 0) {
        if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            code = 404;
            reason = "File Not Found";
        }
    } else if (!localFileAllowed(file)) {
        code = 403;
        reason = "File Path Not Allow";
    } else if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        code = 404;
        reason = "File Not Found";
    } else if ((descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) < 0 ||
               ::fstat(descriptor, &info) != 0) {
        int error = errno;
        code = 500;
        reason = core::common::format("Open File Failed(%d,%s)", error,
                                      core::common::getErrorString(error).c_str());
    }
    // Every answer but a file's body is made here: the descriptor is handed on only for that.
    std::shared_ptr<core::tarnel::FileBody> opened =
        descriptor < 0 ? nullptr : std::make_shared<core::tarnel::FileBody>(descriptor);
    uint64_t size = static_cast<uint64_t>(info.st_size);

    if (code == 200 && requestExt == "m3u8") {
        if (size > static_cast<uint64_t>(kLocalReadLimit)) {
            // A play list is rewritten whole in memory; one this long is refused rather than cut.
            code = 413;
            reason = "File Too Large";
        } else {
            std::string text(static_cast<size_t>(size), '\0');
            if (!readFully(descriptor, text.data(), text.size(), 0))
                text.clear();
            type = "application/x-mpegURL";
            std::vector<std::string> lines;
            core::common::splitChar(text, lines, '\n', -1, false, -1);
            std::string directory = directoryOf(file);
            int number = 0;
            for (auto& line : lines) {
                core::common::trim(line);
                if (!line.empty() && line[0] != '#' && line.rfind("http://", 0) != 0 &&
                    !(line.rfind("https://", 0) == 0 && line.size() > 8)) {
                    std::string path = (line[0] == '/' || line[0] == '\\') ? line : directory + "/" + line;
                    line = core::common::format("/play/locals/%d.ts?file=%s", ++number,
                                                core::common::urlEncode(path).c_str());
                }
                body += line + "\r\n";
            }
        }
    }
    if (!mime.empty() && code == 200)
        type = mime;
    core::common::Log::info(
        "core::entrance::HlsServer(%d)::Local request url(%s), file(%s), ext(%s), response(%d, %s, %s, data "
        "%d byte(s)",
        __LINE__, request->path.c_str(), file.c_str(), requestExt.c_str(), code, reason.c_str(), type.c_str(),
        static_cast<int>(code == 200 && requestExt != "m3u8" ? size : body.size()));
    if (code != 200 || requestExt == "m3u8") {
        request->sendResponse(code, reason, code == 200 ? type : "text/plain", body);
        return true;
    }

    // Other files are answered whole or by the requested byte range.
    if (type.empty())
        type = "application/octet-stream";
    ChannelNotify notify;
    notify.connection = request;
    notify.readRange(true);
    uint64_t first = 0;
    uint64_t length = size;
    // The same extra field ends every whole answer: made once.
    static const std::map<std::string, std::string> kWholeFields = {{"Accept-Ranges", "bytes"}};
    std::map<std::string, std::string> rangeFields;
    int status = 200;
    const char* statusText = "OK";
    if (notify.hasRange && size > 0) {
        ChannelNotify::Range range = notify.computeRange(size);
        first = range.first;
        length = range.length == 0 ? 0 : range.last - range.first + 1;
        rangeFields = kWholeFields;
        rangeFields["Content-Range"] = core::common::format(
            "bytes %llu-%llu/%llu", static_cast<unsigned long long>(range.first),
            static_cast<unsigned long long>(range.last), static_cast<unsigned long long>(size));
        status = 206;
        statusText = "Partial Content";
    }
    const std::map<std::string, std::string>& headers = status == 206 ? rangeFields : kWholeFields;
    if (!cached && size > kLocalCacheEntryBytes) {
        // Larger files go from the page cache to the socket (sendfile), never through memory of ours.
        request->sendFileResponse(status, statusText, type, std::move(opened), first, length, headers);
        return true;
    }
    // Small files are read whole once and then answered from memory, shared with the connection, so
    // that head and body leave in one write.
    std::shared_ptr<const std::string> contents = cached ? cached : localFiles_->find(file, info);
    if (!contents) {
        auto whole = std::make_shared<std::string>(static_cast<size_t>(size), '\0');
        if (!readFully(descriptor, whole->data(), whole->size(), 0)) {
            request->sendResponse(500, "Read File Failed", "text/plain", "");
            return true;
        }
        contents = std::move(whole);
        localFiles_->store(file, info, contents);
    }
    if (first != 0 || length != size) {
        contents = std::make_shared<const std::string>(
            length == 0 ? std::string()
                        : contents->substr(static_cast<size_t>(first), static_cast<size_t>(length)));
    }
    request->sendResponseWithHeaders(status, statusText, type, std::move(contents), headers);
    return true;
}

}  // namespace core::entrance
