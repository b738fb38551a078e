// Cached data items and local files of finished downloads.

#include <sys/stat.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/entrance/HlsServer.h"
#include "engine/front/entrance/LocalFileCache.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/http/HttpConnection.h"

namespace core::entrance {

namespace {

constexpr size_t kStreamChunk = 1048576;
// More than this queued on the connection and the file waits for the client to read.
constexpr size_t kStreamQueueLimit = 4194304;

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
    for (const auto& part : std::filesystem::path(path)) {
        if (part == "..")
            return true;
    }
    return false;
}

bool isUnder(const std::filesystem::path& file, const std::string& folder) {
    if (folder.empty())
        return false;
    std::error_code error;
    std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error || root.empty())
        return false;
    auto rootIt = root.begin();
    auto fileIt = file.begin();
    for (; rootIt != root.end(); ++rootIt, ++fileIt) {
        if (rootIt->empty())
            continue;
        if (fileIt == file.end() || *fileIt != *rootIt)
            return false;
    }
    return true;
}

// Writes a byte range of a file to a connection a chunk at a time, so that a large file never sits
// in memory whole; it waits while the client has not read what was queued.
class FileStreamer : public std::enable_shared_from_this<FileStreamer> {
  public:
    FileStreamer(boost::asio::io_context& io, std::shared_ptr<core::tarnel::HttpConnection> connection,
                 FILE* file, uint64_t remaining)
        : timer_(io), connection_(std::move(connection)), file_(file), remaining_(remaining) {}
    ~FileStreamer() { std::fclose(file_); }

    void pump() {
        while (remaining_ > 0) {
            if (!connection_->isOpen())
                return;
            if (connection_->queuedOutput() > kStreamQueueLimit) {
                timer_.expires_after(std::chrono::milliseconds(5));
                auto self = shared_from_this();
                timer_.async_wait([self](const boost::system::error_code& error) {
                    if (!error)
                        self->pump();
                });
                return;
            }
            std::string chunk(static_cast<size_t>(std::min<uint64_t>(remaining_, kStreamChunk)), '\0');
            size_t got = std::fread(chunk.data(), 1, chunk.size(), file_);
            if (got == 0) {
                // The file shrank under us: the promised length cannot be kept, so the reply is cut off.
                connection_->close();
                return;
            }
            chunk.resize(got);
            remaining_ -= got;
            connection_->sendPieceData(chunk);
        }
        connection_->sendPieceData(std::string());
    }

  private:
    boost::asio::steady_timer timer_;
    std::shared_ptr<core::tarnel::HttpConnection> connection_;
    FILE* file_;
    uint64_t remaining_;
};

}  // namespace

bool HlsServer::pathWithin(const std::string& path, const std::vector<std::string>& folders) {
    if (path.empty() || path[0] != '/' || hasParentStep(path))
        return false;
    std::error_code error;
    std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    for (const auto& folder : folders) {
        if (isUnder(file, folder))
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
    FILE* handle = nullptr;
    std::shared_ptr<const std::string> contents;
    struct stat info {};
    if (fileExt != "m3u8" && fileExt != "ts" && fileExt != "mp4") {
        code = 403;
        reason = "File Extension Not Allow";
    } else if (file.empty()) {
        code = 404;
        reason = "File Path Empty";
    } else if (!localFileAllowed(file)) {
        code = 403;
        reason = "File Path Not Allow";
    } else if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        code = 404;
        reason = "File Not Found";
    } else if ((contents = requestExt == "m3u8" ? nullptr : localFiles_->find(file, info)) == nullptr &&
               (handle = std::fopen(file.c_str(), "rb")) == nullptr) {
        int error = errno;
        code = 500;
        reason = core::common::format("Open File Failed(%d,%s)", error,
                                      core::common::getErrorString(error).c_str());
    }
    uint64_t size = static_cast<uint64_t>(info.st_size);

    if (code == 200 && requestExt == "m3u8") {
        if (size > static_cast<uint64_t>(kLocalReadLimit)) {
            // A play list is rewritten whole in memory; one this long is refused rather than cut.
            std::fclose(handle);
            code = 413;
            reason = "File Too Large";
        } else {
            std::string text(static_cast<size_t>(size), '\0');
            text.resize(std::fread(text.data(), 1, text.size(), handle));
            std::fclose(handle);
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

    // Other files are streamed from disk, whole or by the requested byte range.
    if (type.empty())
        type = "application/octet-stream";
    ChannelNotify notify;
    notify.connection = request;
    notify.readRange(true);
    uint64_t first = 0;
    uint64_t length = size;
    std::map<std::string, std::string> headers = {{"Accept-Ranges", "bytes"}};
    int status = 200;
    const char* statusText = "OK";
    if (notify.hasRange && size > 0) {
        ChannelNotify::Range range = notify.computeRange(size);
        first = range.first;
        length = range.length == 0 ? 0 : range.last - range.first + 1;
        headers["Content-Range"] = core::common::format(
            "bytes %llu-%llu/%llu", static_cast<unsigned long long>(range.first),
            static_cast<unsigned long long>(range.last), static_cast<unsigned long long>(size));
        status = 206;
        statusText = "Partial Content";
    }
    if (size <= kLocalCacheEntryBytes) {
        // Small files are read whole once and then answered from memory, shared with the connection.
        if (!contents) {
            auto whole = std::make_shared<std::string>(static_cast<size_t>(size), '\0');
            size_t got = std::fread(whole->data(), 1, whole->size(), handle);
            std::fclose(handle);
            if (got != whole->size()) {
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
    if (std::fseek(handle, static_cast<long>(first), SEEK_SET) != 0) {
        std::fclose(handle);
        request->sendResponse(500, "Seek File Failed", "text/plain", "");
        return true;
    }
    if (length <= kStreamChunk) {
        // Small enough for one reply: head and body leave in one write.
        std::string body(static_cast<size_t>(length), '\0');
        size_t got = std::fread(body.data(), 1, body.size(), handle);
        std::fclose(handle);
        if (got != body.size()) {
            request->sendResponse(500, "Read File Failed", "text/plain", "");
            return true;
        }
        request->sendResponseWithHeaders(status, statusText, type, body, headers);
        return true;
    }
    request->sendPieceResponse(status, statusText, type, std::string(), length, headers);
    if (request->method == "HEAD") {
        // The head announces the length; there is no body to read.
        std::fclose(handle);
        request->sendPieceData(std::string());
        return true;
    }
    auto streamer = std::make_shared<FileStreamer>(*ioService, request, handle, length);
    streamer->pump();
    return true;
}

}  // namespace core::entrance
