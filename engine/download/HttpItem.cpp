/*
 * Carries one download task from its request to the finished file. start() leads to
 * beginTransfer(), which either asks for the play address first or goes straight to startData();
 * the sink then opens the temporary file, beginData() sends the request from the file's length,
 * and onHttpData() hands the pieces to the sink. finish() settles the outcome, renames the file
 * and tells the manager. One timer watches first the meta request and then the data, and drives
 * the retries. The callbacks given to the timer and those that wait on the sink hold weak
 * pointers, since the task may be gone before they run.
 */
#include "engine/download/HttpItem.h"

#include <tinyxml.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/download/FileSink.h"
#include "engine/download/HttpClient.h"
#include "engine/download/HttpManager.h"
#include "engine/front/common/Base64.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/Text.h"
#include "engine/front/common/Time.h"
#include "engine/front/json/Value.h"
#include "engine/transport/Clock.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/XmlText.h"
#include "engine/transport/http/HttpDownloader.h"

namespace logic::download {

using core::common::File;
using core::common::Log;

namespace {

constexpr int64_t kItemDataSilence = 30000000;

// Without the separator the result is empty: "film.mp4" with '.' gives "mp4", "film" gives
// nothing. Callers that want a file name put "/" before the path, so that a bare name is found
// too.
std::string itemLastPart(const std::string& text, char separator) {
    size_t at = text.rfind(separator);
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

// The play address of a partner meta reply: the trimmed text of <root><data><playUrl>; empty when the
// reply lacks it, each reason logged.
std::string metaPlayUrl(const std::string& body, const std::string& taskId, const std::string& url) {
    if (body.empty())
        return std::string();
    TiXmlDocument document;
    if (!core::tarnel::parseXml(document, body)) {
        Log::error(
            "logic::download::HttpItem(%d)::Parse xml document failed, size(%d), error(id:%d, row:%d, "
            "col:%d, "
            "%s), task(%s), url(%s)",
            __LINE__, static_cast<int>(body.size()), document.ErrorId(), document.ErrorRow() + 1,
            document.ErrorCol() + 1, document.ErrorDesc(), taskId.c_str(), url.c_str());
        return std::string();
    }
    TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
        Log::error(
            "logic::download::HttpItem(%d)::Parse xml document failed, no root element, task(%s), url(%s)",
            __LINE__, taskId.c_str(), url.c_str());
        return std::string();
    }
    TiXmlElement* data = root->FirstChildElement("data");
    if (data == nullptr) {
        Log::error(
            "logic::download::HttpItem(%d)::Parse xml document failed, no data element, task(%s), url(%s)",
            __LINE__, taskId.c_str(), url.c_str());
        return std::string();
    }
    TiXmlElement* play = data->FirstChildElement("playUrl");
    if (play == nullptr) {
        Log::error(
            "logic::download::HttpItem(%d)::Parse xml document failed, no play url element, task(%s), "
            "url(%s)",
            __LINE__, taskId.c_str(), url.c_str());
        return std::string();
    }
    // GetText() gives null for an element without text, and a std::string must not be built from
    // null.
    std::string text = play->GetText() != nullptr ? play->GetText() : "";
    core::common::trim(text);
    if (text.empty())
        Log::error(
            "logic::download::HttpItem(%d)::Parse xml document failed, play url empty, task(%s), url(%s)",
            __LINE__, taskId.c_str(), url.c_str());
    return text;
}

// Checks the form only: a length that is a multiple of 4, and at most two '=', which must come
// last. "YWI=" passes; "ab=c" fails for the letter after the padding, "A===" for its three marks.
// Passing does not prove that the text was encoded, so fill() also looks at the decoded bytes.
bool isBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0)
        return false;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0 || !(std::isalnum(c) || c == '+' || c == '/'))
            return false;
    }
    return padding <= 2;
}

// Reads the sequence length from the lead byte, then wants the rest of the sequence in bytes of
// the form 10xxxxxx. 0xC3 0xA9 is one sequence of two, while 0xA9 as a lead byte gets length 0 and
// fails. A sequence cut off by the end fails too, and so do control characters below 0x20 other
// than tab.
bool isUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size() || (length == 1 && c < 0x20 && c != '\t'))
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
                return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

HttpItem::HttpItem(HttpManager& manager)
    : manager_(manager),
      sink_(std::make_unique<FileSink>(manager.dataWriter())),
      timer_(std::make_unique<core::tarnel::Timer>(manager.ioService())) {
    // The raw `this` is enough here: the item owns the sink, and a sink that is gone calls
    // nothing.
    sink_->onWriteFailed = [this](int error) { onWriteFailed(error); };
}

HttpItem::~HttpItem() {
    timer_->cancel();
    closeMeta("cancel");
    closeData("cancel");
}

// Tries numbered names until one is free, and gives an empty string when all 100000 are taken. For
// /d/film.mp4 it tries /d/film(1).mp4, then /d/film(2).mp4. The extension starts at the last dot,
// so a.tar.gz becomes a.tar(1).gz.
std::string HttpItem::makeFreePath(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : base.substr(dot + 1);
    std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
    // "a(1)" continues as "a(2)", not "a(1)(1)".
    size_t open = stem.rfind('(');
    // At least one character must stand between the brackets: "a()" has open 1 and size 3, fails 3
    // < 3 and keeps its brackets. In "a(1)" the loop sees only the 1, and the stem shrinks to "a".
    if (!stem.empty() && stem.back() == ')' && open != std::string::npos && open + 2 < stem.size()) {
        bool digits = true;
        for (size_t i = open + 1; i + 1 < stem.size(); ++i)
            digits = digits && std::isdigit(static_cast<unsigned char>(stem[i])) != 0;
        if (digits)
            stem.resize(open);
    }
    for (int n = 1; n <= 100000; ++n) {
        std::string candidate = directory + "/" + stem + "(" + std::to_string(n) + ")" +
                                (dot == std::string::npos ? "" : ".") + ext;
        if (!File::exists(candidate))
            return candidate;
    }
    return std::string();
}

// Fills a new task from the request and settles its paths; on false filePath_ is empty and the
// task has nowhere to write. The order matters: file name, extension and display name each fall
// back on a value worked out just before.
bool HttpItem::fill(const std::string& url, const json::Value& params) {
    state_ = kStatePending;
    taskId_ = params["taskid"].asString();
    name_ = params["name"].asString();
    // Callers that ask for Base64 addresses do not all encode the name too: only a name that is Base64
    // and decodes to UTF-8 text is taken decoded.
    if (params["enc"].asString() == "base64" && isBase64(name_)) {
        std::string decoded = core::common::base64Decode(name_);
        if (!decoded.empty() && isUtf8(decoded))
            name_ = decoded;
    }
    fileName_ = params["filename"].asString();
    filePath_ = params["filepath"].asString();
    fileExt_ = params["fileext"].asString();
    appTag_ = params["apptag"].asString();
    // An unknown size is -1, for a missing or an empty field alike, while a literal "0" stays 0.
    // The difference counts later, since onHttpData() takes the size from the reply only while it
    // is negative.
    size_ =
        params.isMember("filesize") ? std::strtoll(params["filesize"].asString().c_str(), nullptr, 10) : -1;
    if (size_ == 0 && params["filesize"].asString().empty())
        size_ = -1;
    protocol_ = url.compare(0, 7, "http://") == 0 ? "http" : "ftp";
    url_ = url;
    createTime_ = core::common::getCurrentTime();
    core::common::replaceAll(filePath_, "\\", "/");
    if (!filePath_.empty() && filePath_.back() == '/')
        filePath_ += fileName_.empty() ? taskId_ : fileName_;
    if (fileName_.empty())
        fileName_ = itemLastPart("/" + filePath_, '/');
    if (fileExt_.empty())
        fileExt_ = itemLastPart(fileName_, '.');
    if (name_.empty())
        name_ = fileName_;
    filePath_ = manager_.root().confine(filePath_);
    if (!filePath_.empty() && File::exists(filePath_)) {
        std::string free = manager_.root().confine(makeFreePath(filePath_));
        if (free.empty()) {
            Log::error(
                "logic::download::HttpItem(%d)::Invalid file path(%s) and try failed, task id(%s), url(%s) "
                "failed",
                __LINE__, filePath_.c_str(), taskId_.c_str(), url_.c_str());
            filePath_.clear();
            return false;
        }
        filePath_ = free;
        // The display name follows the new file name, so that film(1).mp4 on the disk is not
        // listed as film.mp4.
        fileName_ = name_ = itemLastPart("/" + filePath_, '/');
    }
    if (filePath_.empty())
        return false;
    tempPath_ = filePath_ + ".tmp";
    return true;
}

// Starts afresh or goes on: the error, rates and try counts are cleared, but the temporary file
// and a play address still in its lifetime are kept for beginTransfer() to use.
bool HttpItem::start() {
    stop();
    state_ = kStateStarted;
    errorCode_ = 0;
    errorDetails_.clear();
    sampledRate_ = rate_ = 0;
    rangeValue_.clear();
    metaTries_ = dataTries_ = chunkRequests_ = 0;
    beginTransfer(false);
    return true;
}

// The result is logged first, while the request still exists. The listener is cleared because
// outstanding operations may hold the downloader past the reset.
void HttpItem::closeMeta(const std::string& result) {
    if (!meta_)
        return;
    meta_->logResult(result);
    meta_->close(true);
    meta_->listener = nullptr;
    meta_.reset();
}

void HttpItem::closeData(const std::string& result) {
    if (!client_)
        return;
    client_->logResult(result);
    client_->close(true);
    client_.reset();
}

std::string HttpItem::signedMetaUrl() const {
    core::tarnel::Url url;
    url.parse(url_);
    // The same timestamp text goes into the digest and into the query, and the fields are joined
    // in a fixed order, since a digest can only be matched against the very same string.
    std::string timestamp = std::to_string(manager_.enviroment().serverTimeNow() * 1000);
    // The secret is a setting and never appears in a log line; only its digest leaves the engine.
    std::string sign = "stream=" + url.query["stream"] + "&timestamp=" + timestamp +
                       "&vrsVideoInfoId=" + url.query["vrsVideoInfoId"] +
                       manager_.enviroment().downloadMetaSecret;
    url.query["timestamp"] = timestamp;
    url.query["sig"] = core::common::md5Hex(sign, false);
    return url.toString();
}

// Chooses where the data comes from. Only an address with both query fields needs the meta
// request; any other is itself the data address. `retry` keeps dataTries_ growing towards its
// limit, while a start or a next chunk passes false and begins the count again.
void HttpItem::beginTransfer(bool retry) {
    closeMeta("cancel");
    core::tarnel::Url url;
    url.parse(url_);
    if (url.query.count("vrsVideoInfoId") == 0 || url.query.count("stream") == 0) {
        partnerMode_ = false;
        if (!retry)
            dataTries_ = 0;
        dataUrl_ = url_;
        startData();
        return;
    }
    partnerMode_ = true;
    // A play address is used again until kPlayUrlLifetime has passed, so the chunks of one file do
    // not each ask for a new one.
    if (!dataUrl_.empty() && core::common::getCurrentTime() - playUrlTime_ < kPlayUrlLifetime) {
        if (!retry)
            dataTries_ = 0;
        startData();
        return;
    }
    meta_ = std::make_shared<core::tarnel::HttpDownloader>(manager_.ioService(), this);
    meta_->tag = "download::meta";
    armMetaTimeout(10000);
    meta_->download(signedMetaUrl(), false, false);
}

bool HttpItem::onHttpDownloadCompleted(core::tarnel::HttpDownloader* downloader) {
    if (downloader != meta_.get() || state_ != kStateStarted)
        return true;
    // finish() and the reset below let go of meta_ while its own callback is running; the copy
    // keeps the downloader alive until this returns.
    auto hold = meta_;
    timer_->cancel();
    std::string playUrl = metaPlayUrl(downloader->responseBody, taskId_, url_);
    if (playUrl.empty()) {
        finish(4, "Get data url failed");
        return true;
    }
    meta_->listener = nullptr;
    meta_.reset();
    dataUrl_ = playUrl;
    playUrlTime_ = core::common::getCurrentTime();
    metaTries_ = dataTries_ = chunkRequests_ = 0;
    Log::info("logic::download::HttpItem(%d)::Parsed task(%s), real data url(%s), orignal url(%s)", __LINE__,
              taskId_.c_str(), dataUrl_.c_str(), url_.c_str());
    startData();
    return true;
}

// Opens the temporary file and goes on in beginData(). It may run twice: with jobs still pending
// it only leaves a callback, which calls it again when the writer is done.
void HttpItem::startData() {
    sink_->close();
    if (sink_->pending() > 0) {
        // The last transfer's bytes land first: the next one goes on from the file's length.
        std::weak_ptr<HttpItem> weak = weak_from_this();
        sink_->whenDone([weak] {
            auto self = weak.lock();
            if (self && self->state_ == kStateStarted)
                self->startData();
        });
        return;
    }
    // The folder and the file are made on the writer, so that a slow disk never holds the loop; a file
    // already there is resumed from its length when resuming is allowed.
    std::weak_ptr<HttpItem> weak = weak_from_this();
    sink_->open(
        tempPath_, resumeAllowed_,
        [root = manager_.root(), directory = File::getDirectory(tempPath_), taskId = taskId_,
         path = tempPath_] {
            if (!File::exists(directory) && root.contains(directory) &&
                !File::createDirectories(directory, 0755, true))
                Log::error(
                    "logic::download::HttpItem(%d)::Create local directory failed, task(%s), file(%s) "
                    "(%u:%s)",
                    __LINE__, taskId.c_str(), path.c_str(), errno, std::strerror(errno));
        },
        [weak](int error) {
            auto self = weak.lock();
            if (self && self->state_ == kStateStarted)
                self->beginData(error);
        });
}

void HttpItem::beginData(int error) {
    if (error != 0) {
        std::string text = core::common::format("Open local file failed, %d:%s", error, std::strerror(error));
        Log::error("logic::download::HttpItem(%d)::%s, task(%s), file(%s)", __LINE__, text.c_str(),
                   taskId_.c_str(), tempPath_.c_str());
        finish(17, text);
        return;
    }
    // The file's real length sets the position, whatever count was saved; without resuming, the
    // file was emptied and this is 0. With 50 of 200 bytes there, progress is 25.
    finishedSize_ = sink_->openedSize();
    if (size_ > 0)
        progress_ = static_cast<double>(finishedSize_) * 100.0 / static_cast<double>(size_);
    closeData("cancel");
    client_ = std::make_shared<HttpClient>(manager_.ioService(), this);
    armDataTimer(10000);
    firstDataTime_ = 0;
    requestBytes_ = 0;
    lastDataTime_ = core::common::getCurrentTime();
    rangeValue_.clear();
    if (resumeAllowed_ && (finishedSize_ > 0 || partnerMode_)) {
        // HTTP ranges include their last byte, hence the - 1: with 1000 bytes there, a size of
        // 5000 and a larger kChunkSize, this asks for bytes=1000-4999. With the size unknown the
        // range stays open, and the reply can tell the total.
        if (partnerMode_ && size_ > finishedSize_)
            rangeValue_ = "bytes=" + std::to_string(finishedSize_) + "-" +
                          std::to_string(finishedSize_ + std::min(size_ - finishedSize_, kChunkSize) - 1);
        else
            rangeValue_ = "bytes=" + std::to_string(finishedSize_) + "-";
        client_->requestHeaders["Range"] = rangeValue_;
    }
    client_->verbose = chunkRequests_ == 0;
    client_->name = "download::data";
    client_->download(dataUrl_);
}

void HttpItem::onHttpData(HttpClient* client) {
    if (client != client_.get() || state_ != kStateStarted)
        return;
    lastDataTime_ = core::common::getCurrentTime();
    int status = client->statusCode();
    if (status < 200 || status > 299)
        return;
    std::string& body = client->body();
    // closeData() can drop client_ below, in the middle of that client's own callback; this copy
    // keeps it alive until the return.
    auto hold = client_;
    if (!sink_->isOpen()) {
        Log::error("logic::download::HttpItem(%d)::Data arrived, but writter closed, %d bytes, task(%s)",
                   __LINE__, static_cast<int>(body.size()), taskId_.c_str());
        body.clear();
        return;
    }
    if (firstDataTime_ == 0) {
        // A 200 in answer to a range means the whole file from its first byte, so writing starts
        // over at 0. Turning resumeAllowed_ off also ends the chunked requests, and makes the next
        // open empty the file.
        if (status == 200 && !rangeValue_.empty()) {
            Log::info("logic::download::HttpItem(%d)::Range not supported, reset position, task(%s), url(%s)",
                      __LINE__, taskId_.c_str(), dataUrl_.c_str());
            resumeAllowed_ = false;
            finishedSize_ = 0;
        }
        firstDataTime_ = lastDataTime_;
    }
    if (size_ < 0) {
        // Only a 200 carries the whole length. In a 206 the content length is that of the part, so
        // the total comes from the content-range: "bytes 0-99/5000" gives 5000, while a "*" in its
        // place parses as 0 and is passed over.
        if (status == 200 && client->contentLength() > 0) {
            size_ = client->contentLength();
        } else {
            auto range = client->responseHeaders().find("content-range");
            if (range != client->responseHeaders().end()) {
                int64_t total = std::strtoll(itemLastPart(range->second, '/').c_str(), nullptr, 10);
                if (total > 0)
                    size_ = total;
            }
        }
        if (size_ >= 0) {
            manager_.saveTasks();
            Log::info("logic::download::HttpItem(%d)::Reset file size to http size(%ld), task(%s)", __LINE__,
                      static_cast<long>(size_), taskId_.c_str());
        }
    }
    int64_t count = static_cast<int64_t>(body.size());
    // Bytes past the known size are dropped: at 900 of 1000, a piece of 150 gives 100.
    if (size_ > finishedSize_)
        count = std::min(count, size_ - finishedSize_);
    if (count > 0)
        sink_->write(finishedSize_, body.data(), static_cast<size_t>(count));
    // The sink has copied the bytes, so the string can be emptied for the next piece.
    // finishedSize_ below counts bytes handed over, not yet bytes on the disk.
    body.clear();
    finishedSize_ += count;
    requestBytes_ += count;
    sampledRate_ = rate_ = client->speed();
    if (size_ > 0) {
        if (finishedSize_ >= size_) {
            closeData("");
            finish(0, "OK");
            return;
        }
        progress_ = static_cast<double>(finishedSize_) * 100.0 / static_cast<double>(size_);
    }
    if (sink_->backlog() >= kWriteBacklog) {
        // The sender waits while the disk catches up, rather than the bytes waiting here.
        client->holdReading(true);
        std::weak_ptr<HttpItem> weak = weak_from_this();
        std::weak_ptr<HttpClient> held = client_;
        // Reading goes on at half the limit, so that it does not stop and start with each piece.
        // Gathered bytes, fewer than kWriteChunk, count in the backlog too and go out only with a
        // flush, so a mark smaller than that could wait for ever.
        sink_->whenBacklogAtMost(kWriteBacklog / 2, [weak, held] {
            auto self = weak.lock();
            auto reading = held.lock();
            if (!self || !reading || reading != self->client_)
                return;
            // Time spent held back for the disk is not the server's silence, so the count starts
            // anew.
            self->lastDataTime_ = core::common::getCurrentTime();
            reading->holdReading(false);
        });
    }
    // The chunk is complete. The address after redirects is kept for the next one, which is posted
    // rather than called, since this still runs inside the old client's callback.
    if (resumeAllowed_ && partnerMode_ && requestBytes_ >= kChunkSize) {
        dataUrl_ = client->url();
        sink_->close();
        ++chunkRequests_;
        std::weak_ptr<HttpItem> weak = weak_from_this();
        boost::asio::post(manager_.ioService(), [weak] {
            auto self = weak.lock();
            if (self && self->state_ == kStateStarted)
                self->beginTransfer(false);
        });
    }
}

void HttpItem::onHttpComplete(HttpClient* client) {
    if (client != client_.get())
        return;
    int status = client->statusCode();
    Log::info(
        "logic::download::HttpItem(%d)::Data request complete, response code(%d), size(%ld/%ld), task(%s)",
        __LINE__, status, static_cast<long>(finishedSize_), static_cast<long>(size_), taskId_.c_str());
    auto hold = client_;
    bool success = client->success();
    if (state_ != kStateStarted) {
        closeData("");
        return;
    }
    // A body that could not be inflated is not the file: it never reaches the temporary file.
    if (success && status >= 200 && status <= 299 && client->bodyUndecodable()) {
        closeData("");
        sink_->close();
        finish(5, core::common::format("Server response failed(%d: %s)", status,
                                       "Content could not be inflated"));
        return;
    }
    // A compressed reply reaches the task only here, whole and inflated.
    if (success && status >= 200 && status <= 299 && !client->body().empty()) {
        onHttpData(client);
        if (state_ != kStateStarted)
            return;
    }
    client_->close(true);
    client_.reset();
    sink_->close();
    // A broken connection does not fail the task here. The data timer still runs, and once the
    // silence has lasted over 30 seconds it starts a retry from the file's length.
    if (!success)
        return;
    if (status >= 200 && status <= 299) {
        // With the size unknown, the end of a good reply is the end of the file. A reply that ends
        // short leaves the task started, for the next chunk or the data timer to carry on.
        if (size_ < 0 || finishedSize_ >= size_)
            finish(0, "OK");
        return;
    }
    finish(5, core::common::format("Server response failed(%d: %s)", status, hold->reason().c_str()));
}

void HttpItem::armMetaTimeout(int milliseconds) {
    timer_->expiresAfter(int64_t{milliseconds} * 1000);
    std::weak_ptr<HttpItem> weak = weak_from_this();
    timer_->asyncWait([weak](int error) {
        auto self = weak.lock();
        if (self && error == 0 && self->state_ == kStateStarted)
            self->onMetaTimeout();
    });
}

void HttpItem::onMetaTimeout() {
    closeMeta("timeout");
    ++metaTries_;
    Log::error("logic::download::HttpItem(%d)::Meta timeout for task(%s), url(%s), %d try times, %s",
               __LINE__, taskId_.c_str(), url_.c_str(), metaTries_,
               metaTries_ < 6 ? "retry again ..." : "meta failed");
    // The count is raised before the test, so there is the first request and then up to kMaxTries
    // more. beginTransfer(false) clears dataTries_ but leaves metaTries_, or the limit would never
    // be reached.
    if (metaTries_ <= kMaxTries)
        beginTransfer(false);
    else
        finish(13, "Meta Request Failed");
}

void HttpItem::armDataTimer(int milliseconds) {
    timer_->expiresAfter(int64_t{milliseconds} * 1000);
    std::weak_ptr<HttpItem> weak = weak_from_this();
    timer_->asyncWait([weak](int error) {
        auto self = weak.lock();
        if (self && error == 0 && self->state_ == kStateStarted)
            self->onDataTimer();
    });
}

void HttpItem::onDataTimer() {
    // The timer looks in every 10 seconds. If the last piece came at second 5, the looks at 10, 20
    // and 30 only refresh the speed, and the one at 40 finds 35 seconds of silence and goes on to
    // the retry.
    if (core::common::getCurrentTime() - lastDataTime_ <= kItemDataSilence) {
        if (client_) {
            client_->refreshSpeed();
            sampledRate_ = client_->speed();
        }
        armDataTimer(10000);
        return;
    }
    ++dataTries_;
    Log::error("logic::download::HttpItem(%d)::Data timeout for task(%s), url(%s), %d try times, %s",
               __LINE__, taskId_.c_str(), dataUrl_.c_str(), dataTries_,
               dataTries_ < 6 ? "retry again ..." : "data failed");
    if (dataTries_ <= kMaxTries)
        beginTransfer(true);
    else
        finish(13, "Data Download Failed, Date timeout");
}

// Ends the transfer and settles the task. A success with writes still pending returns early with
// the state unchanged, and the callback calls this again once the writer is done. If one of those
// writes fails, onWriteFailed() sets another state first, since the sink reports errors before it
// looks for waiting callbacks, and the second call is not made.
void HttpItem::finish(int code, const std::string& text) {
    timer_->cancel();
    sink_->close();
    closeMeta("");
    closeData("");
    if (code == 0 && sink_->pending() > 0) {
        // The file takes its name once its last bytes are on the disk; a failed write fails it instead.
        std::weak_ptr<HttpItem> weak = weak_from_this();
        sink_->whenDone([weak, text] {
            auto self = weak.lock();
            if (self && self->state_ == kStateStarted)
                self->finish(0, text);
        });
        return;
    }
    errorCode_ = code;
    errorDetails_ = text;
    // Code 14 pauses the task instead of failing it; onWriteFailed() uses it when the temporary
    // file cannot be found.
    state_ = code == 0 ? kStateFinished : code == 14 ? kStatePaused : kStateFailed;
    finishedTime_ = core::common::getCurrentTime();
    if (code == 0) {
        progress_ = 100.0;
        transferCompletedTime_ = finishedTime_;
        if (File::exists(filePath_)) {
            Log::info(
                "logic::download::HttpItem(%d)::Local file exists when complete, task(%s), delete it(%s)",
                __LINE__, taskId_.c_str(), filePath_.c_str());
            manager_.root().removeFile(filePath_);
        }
        bool moved = File::rename(tempPath_, filePath_, true);
        // errno is saved at once, before the logging can change it.
        int error = errno;
        Log::info(
            "logic::download::HttpItem(%d)::Download OK, moved file %s when complete, task(%s), temp(%s), "
            "dest(%s) (%u:%s)",
            __LINE__, moved ? "OK" : "FAILED", taskId_.c_str(), tempPath_.c_str(), filePath_.c_str(),
            moved ? 0 : error, moved ? "" : std::strerror(error));
        if (!moved) {
            errorCode_ = 3;
            errorDetails_ = "Move temp file failed";
            state_ = kStateFailed;
        }
    } else if (finishedSize_ <= 0) {
        // An empty temporary file is of no use to a resume; one with bytes in it is kept.
        manager_.root().removeFile(tempPath_);
    }
    manager_.schedule(false);
    manager_.saveTasks();
}

void HttpItem::onWriteFailed(int error) {
    if (state_ != kStateStarted)
        return;
    Log::error("logic::download::HttpItem(%d)::Write data to file failed(%d: %s), file(%s), task(%s)",
               __LINE__, error, std::strerror(error), tempPath_.c_str(), taskId_.c_str());
    closeData("FAILED");
    sink_->close();
    // What was written stays for a later resume, which goes on from the file's length.
    core::common::FileInfo info;
    const bool kept = File::getInfo(tempPath_, info);
    // finishedSize_ counted bytes handed over, some of which never landed: with 900000 handed over
    // and 524288 on the disk, it falls back to 524288.
    finishedSize_ = kept ? static_cast<int64_t>(info.size) : 0;
    finish(kept ? 1 : 14, "Write data to file failed");
}

// Ends the requests and closes the file but leaves state_ to the caller. The sink still writes
// what it has gathered, so a later start() can go on from there.
bool HttpItem::stop() {
    timer_->cancel();
    if (meta_)
        Log::info("logic::download::HttpItem(%d)::Close to stop meta downloading task(%s), url(%s)", __LINE__,
                  taskId_.c_str(), url_.c_str());
    closeMeta("");
    if (client_)
        Log::info("logic::download::HttpItem(%d)::Close to stop data downloading task(%s), url(%s)", __LINE__,
                  taskId_.c_str(), url_.c_str());
    closeData("");
    sink_->close();
    sampledRate_ = rate_ = 0;
    rangeValue_.clear();
    return true;
}

void HttpItem::pause() {
    stop();
    state_ = kStatePaused;
}

// Puts the task back in the state fill() gives a new one, unlike pause(); the position and the
// temporary file stay.
void HttpItem::suspend() {
    stop();
    state_ = kStatePending;
}

void HttpItem::deleteFiles() {
    for (const std::string* path : {&tempPath_, &filePath_}) {
        // Empty paths, as after a refused fill(), are skipped. A failed removal is logged, and the
        // task still counts as removed.
        if (!path->empty() && !manager_.discard(*path))
            Log::error("logic::download::HttpItem(%d)::Delete file failed, task(%s), path(%s)", __LINE__,
                       taskId_.c_str(), path->c_str());
    }
    state_ = kStateRemoved;
}

// The first group of fields holds what loadJson() reads back, so a name must change in both
// places. `full` repeats many of them under other names and adds the state's name and the sampled
// rate. Times lose their fraction: 5500000 microseconds are stored as 5.
void HttpItem::itemJson(json::Value& element, bool full) {
    using Int64 = json::Value::Int64;
    element["state"] = json::Value(state_);
    element["priority"] = json::Value(order_);
    element["errorCode"] = json::Value(errorCode_);
    element["removeState"] = json::Value(removeState_);
    element["size"] = json::Value(static_cast<Int64>(size_));
    element["progress"] = json::Value(progress_);
    element["finishedSize"] = json::Value(static_cast<Int64>(finishedSize_));
    element["downloadRate"] = json::Value(static_cast<Int64>(rate_));
    element["downloadRateLastest"] = json::Value(static_cast<Int64>(rate_));
    element["createTime"] = json::Value(static_cast<Int64>(createTime_ / 1000000));
    element["updateTime"] = json::Value(static_cast<Int64>(updateTime_ / 1000000));
    element["finishedTime"] = json::Value(static_cast<Int64>(finishedTime_ / 1000000));
    element["transferCompletedTime"] = json::Value(static_cast<Int64>(transferCompletedTime_ / 1000000));
    element["id"] = json::Value(taskId_);
    element["url"] = json::Value(url_);
    element["appTag"] = json::Value(appTag_);
    element["name"] = json::Value(name_);
    element["protocol"] = json::Value(protocol_);
    element["tempPath"] = json::Value(tempPath_);
    element["filePath"] = json::Value(filePath_);
    element["fileName"] = json::Value(fileName_);
    element["fileExt"] = json::Value(fileExt_);
    element["errorDetails"] = json::Value(errorDetails_);
    element["downloadtype"] = json::Value(0);
    if (!full)
        return;
    element["taskid"] = json::Value(taskId_);
    element["app_tag"] = json::Value(appTag_);
    element["filename"] = json::Value(fileName_);
    element["fileext"] = json::Value(fileExt_);
    element["stateName"] = element["state_name"] = json::Value(stateName(state_));
    element["filepath"] = json::Value(filePath_);
    element["filepath_tmp"] = json::Value(tempPath_);
    element["error_code"] = json::Value(errorCode_);
    element["download_rate"] = json::Value(static_cast<Int64>(sampledRate_));
    element["finished_size"] = json::Value(static_cast<Int64>(finishedSize_));
    element["create_time"] = json::Value(static_cast<Int64>(createTime_ / 1000000));
    element["finished_time"] = json::Value(static_cast<Int64>(finishedTime_ / 1000000));
    element["removed_state"] = json::Value(removeState_);
}

// Restores the fields and starts nothing. The play address is not among them, so a partner task
// loaded this way asks for it again.
void HttpItem::loadJson(const json::Value& element) {
    state_ = element["state"].asInt();
    order_ = element["priority"].asInt();
    errorCode_ = element["errorCode"].asInt();
    removeState_ = element["removeState"].asInt();
    size_ = element["size"].asInt64();
    progress_ = element["progress"].asDouble();
    finishedSize_ = element["finishedSize"].asInt64();
    createTime_ = storedMicros(element["createTime"].asInt64());
    updateTime_ = storedMicros(element["updateTime"].asInt64());
    finishedTime_ = storedMicros(element["finishedTime"].asInt64());
    transferCompletedTime_ = storedMicros(element["transferCompletedTime"].asInt64());
    taskId_ = element["id"].asString();
    url_ = element["url"].asString();
    appTag_ = element["appTag"].asString();
    name_ = element["name"].asString();
    protocol_ = element["protocol"].asString();
    // Stored paths pass through confine() just as new ones do in fill(), so both kinds meet the
    // same rule.
    tempPath_ = manager_.root().confine(element["tempPath"].asString());
    filePath_ = manager_.root().confine(element["filePath"].asString());
    fileName_ = element["fileName"].asString();
    fileExt_ = element["fileExt"].asString();
    errorDetails_ = element["errorDetails"].asString();
    sampledRate_ = rate_ = 0;
}

}  // namespace logic::download
