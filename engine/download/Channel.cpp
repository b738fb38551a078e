#include "engine/download/Channel.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstring>

#include "engine/download/HttpClient.h"
#include "engine/download/HttpClientListener.h"
#include "engine/download/HttpManager.h"
#include "engine/download/WholeFile.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Time.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/front/json/Reader.h"
#include "engine/transport/Enviroment.h"

namespace logic::download {

using core::common::File;
using core::common::Log;
using Int64 = json::Value::Int64;

namespace {

constexpr int64_t kMaxIndexBytes = 5242880;

std::string freeDirectory(const std::string& path) {
    for (int n = 1; n <= 100000; ++n) {
        std::string candidate = path + "(" + std::to_string(n) + ")";
        if (!File::exists(candidate))
            return candidate;
    }
    return std::string();
}

bool readIndex(const std::string& path, json::Value& root) {
    core::common::File file;
    if (!file.open(path, File::ModeRead | File::ModeBinary))
        return false;
    std::string text;
    file.read(text, kMaxIndexBytes);
    file.close();
    json::Reader reader;
    return reader.parse(text, root, false) && root.isObject();
}

}  // namespace

// One segment request under way, and where its bytes go.
struct Channel::Fetch : HttpClientListener {
    Channel* owner = nullptr;
    std::shared_ptr<HttpClient> client;
    size_t segment = 0;
    int64_t offset = 0;
    bool busy = false;

    void onHttpData(HttpClient*) override { owner->onSegmentData(*this); }
    void onHttpComplete(HttpClient*) override { owner->onSegmentComplete(*this); }
};

Channel::Channel(HttpManager& manager, const json::Value& params, const std::string& url, bool restored)
    : manager_(manager),
      params_(params),
      url_(url),
      taskId_(params["taskid"].asString()),
      restored_(restored),
      createTime_(core::common::getCurrentTime()) {
    dataDirectory_ = params["dataDirectory"].asString();
    name_ = params["name"].asString();
    std::string wanted = params["filepath"].asString();
    File::normalizePath(wanted);
    while (wanted.size() > 1 && wanted.back() == '/')
        wanted.pop_back();
    fileName_ = params["filename"].asString();
    if (fileName_.empty())
        fileName_ = File::getFileName(wanted);
    if (name_.empty())
        name_ = fileName_;
    std::string directory = restored ? params["filepath_tmp"].asString() : wanted;
    itemDirectory_ = manager.root().confine(directory);
    if (!itemDirectory_.empty() && !restored && File::exists(itemDirectory_)) {
        itemDirectory_ = manager.root().confine(freeDirectory(itemDirectory_));
        fileName_ = name_ = File::getFileName(itemDirectory_);
    }
    if (itemDirectory_.empty())
        return;
    indexPath_ = itemDirectory_ + "/download.index";
    playlistPath_ = itemDirectory_ + "/index.m3u8";
    playUrl_ = "http://127.0.0.1:" + std::to_string(manager.enviroment().hlsServerPort) +
               "/play/locals/index.m3u8?file=" + core::common::urlEncode(playlistPath_);
}

Channel::~Channel() {
    stopTransfers();
    if (playlistClient_)
        playlistClient_->close(true);
}

bool Channel::start() {
    errorCode_ = 0;
    errorDetails_.clear();
    state_ = kStateStarted;
    failures_.assign(meta_.segments.size(), 0);
    if (!opened_) {
        requestPlaylist();
        return true;
    }
    bucket_.setup(size_, itemDirectory_, itemDirectory_);
    if (!bucket_.open()) {
        fail(51001, "Open local file failed");
        return true;
    }
    fillSlots();
    return true;
}

void Channel::requestPlaylist() {
    if (playlistClient_)
        playlistClient_->close(true);
    struct PlaylistListener : HttpClientListener {
        std::weak_ptr<Channel> channel;
        void onHttpData(HttpClient*) override {}
        void onHttpComplete(HttpClient* client) override {
            if (auto self = channel.lock())
                self->onPlaylist(client);
        }
    };
    auto listener = std::make_shared<PlaylistListener>();
    listener->channel = weak_from_this();
    playlistClient_ = std::shared_ptr<HttpClient>(new HttpClient(manager_.ioService(), listener.get()),
                                                  [listener](HttpClient* client) { delete client; });
    playlistClient_->download(url_);
}

void Channel::onPlaylist(HttpClient* client) {
    if (client != playlistClient_.get() || state_ != kStateStarted)
        return;
    bool ok = client->success() && client->statusCode() >= 200 && client->statusCode() <= 299 &&
              !client->bodyUndecodable();
    std::string text = client->body();
    std::string base = client->url();
    int status = client->statusCode();
    boost::asio::post(manager_.ioService(), [client = playlistClient_] { client->close(true); });
    playlistClient_.reset();
    if (!ok) {
        fail(53001, "META Failed " + std::to_string(status));
        return;
    }
    core::tarnel::MetaData meta;
    meta.baseUrl = base;
    meta.channelName = taskId_;
    if (!meta.loadM3u8(text, 0, true)) {
        fail(53002, "META Failed 53002");
        return;
    }
    if (meta.segments.empty()) {
        Log::info("logic::download::Channel(%d)::Meta Request Failed for channel(%s), Segment count 0",
                  __LINE__, taskId_.c_str());
        fail(51003, "Meta Request Failed, Segment count 0");
        return;
    }
    meta_ = std::move(meta);
    failures_.assign(meta_.segments.size(), 0);
    if (!loadIndex() && File::exists(itemDirectory_)) {
        bool removed = manager_.root().removeTree(itemDirectory_);
        Log::info("logic::download::Channel(%d)::Delete invalid old storage files directory(%s) %s", __LINE__,
                  itemDirectory_.c_str(), removed ? "OK" : "FAILED");
    }
    opened_ = true;
    indexReady_ = true;
    bucket_.setup(size_, itemDirectory_, itemDirectory_);
    if (!bucket_.open()) {
        fail(51001, "Open local file failed");
        return;
    }
    meta_.buildM3u8(-1, true, true);
    writeLocalPlaylist();
    fillSlots();
}

void Channel::fillSlots() {
    if (state_ != kStateStarted)
        return;
    int wanted = std::max(1, manager_.enviroment().downloadConcurrents);
    while (fetches_.size() < static_cast<size_t>(wanted))
        fetches_.push_back(std::make_unique<Fetch>());
    bool busy = false;
    for (auto& fetch : fetches_) {
        if (fetch->busy) {
            busy = true;
            continue;
        }
        size_t next = meta_.segments.size();
        for (size_t i = 0; i < meta_.segments.size(); ++i) {
            size_t at = (cursor_ + i) % meta_.segments.size();
            const auto& segment = meta_.segments[at];
            if (segment.completedTime > 0)
                continue;
            bool taken = false;
            for (auto& other : fetches_)
                taken = taken || (other->busy && other->segment == at);
            if (!taken) {
                next = at;
                break;
            }
        }
        if (next == meta_.segments.size())
            continue;
        cursor_ = next + 1;
        fetch->owner = this;
        fetch->segment = next;
        fetch->offset = 0;
        fetch->busy = true;
        busy = true;
        if (!fetch->client) {
            fetch->client = std::make_shared<HttpClient>(manager_.ioService(), fetch.get());
            fetch->client->keepAlive = true;
        }
        bucket_.remove(meta_.channelUrl(meta_.segments[next].id));
        fetch->client->download(meta_.segments[next].absoluteUrl);
    }
    if (!busy)
        complete();
}

void Channel::onSegmentData(Fetch& fetch) {
    HttpClient& client = *fetch.client;
    std::string& body = client.body();
    if (state_ != kStateStarted || !fetch.busy || client.statusCode() < 200 || client.statusCode() > 299) {
        body.clear();
        return;
    }
    auto& segment = meta_.segments[fetch.segment];
    if (!body.empty() && !bucket_.write(meta_.channelUrl(segment.id), fetch.offset, body.data(),
                                        static_cast<int64_t>(body.size()))) {
        int error = errno;
        Log::error("logic::download::Channel(%d)::Write segment(%ld) of task(%s) failed (%u:%s)", __LINE__,
                   static_cast<long>(segment.id), taskId_.c_str(), error, std::strerror(error));
        fetch.busy = false;
        bucket_.remove(meta_.channelUrl(segment.id));
        fail(error == ENOSPC ? 51012 : 51008,
             error == ENOSPC ? "no enough space left on device" : "Write data to file failed");
        return;
    }
    fetch.offset += static_cast<int64_t>(body.size());
    body.clear();
    downloadRate_ = client.speed();
}

void Channel::onSegmentComplete(Fetch& fetch) {
    if (state_ != kStateStarted || !fetch.busy)
        return;
    HttpClient& client = *fetch.client;
    auto& segment = meta_.segments[fetch.segment];
    bool ok = client.success() && client.statusCode() >= 200 && client.statusCode() <= 299 &&
              !client.bodyUndecodable();
    if (ok && !client.body().empty()) {
        // A compressed reply arrives whole and inflated here.
        onSegmentData(fetch);
        if (state_ != kStateStarted)
            return;
    }
    if (ok && client.contentLength() >= 0 && client.body().empty() && fetch.offset == 0 &&
        client.contentLength() != 0)
        ok = false;
    fetch.busy = false;
    if (!ok) {
        bucket_.remove(meta_.channelUrl(segment.id));
        Log::error("logic::download::Channel(%d)::Segment(%ld) of task(%s) failed, response code(%d)",
                   __LINE__, static_cast<long>(segment.id), taskId_.c_str(), client.statusCode());
        if (++failures_[fetch.segment] > kSegmentRetries) {
            fail(51013, "Segment download failed, response code " + std::to_string(client.statusCode()));
            return;
        }
        // The next round may reuse nothing of a failed connection.
        fetch.client->close(true);
        fetch.client.reset();
        fillSlots();
        return;
    }
    segment.completedTime = core::common::getCurrentTime();
    segment.completedSize = fetch.offset;
    segment.size = static_cast<int32_t>(fetch.offset);
    receivedBytes_ += fetch.offset;
    bucket_.closeObject(meta_.channelUrl(segment.id));
    // Saved after each whole segment: a killed engine refetches only what was in flight.
    saveIndex("onSchedule");
    fillSlots();
}

void Channel::complete() {
    if (state_ != kStateStarted)
        return;
    finishedTime_ = core::common::getCurrentTime();
    size_ = completedBytes();
    state_ = kStateFinished;
    saveIndex("finish");
    writeLocalPlaylist();
    stopTransfers();
    bucket_.close();
    Log::info("logic::download::Channel(%d)::Download OK, task(%s), index path(%s)", __LINE__,
              taskId_.c_str(), indexPath_.c_str());
    auto self = shared_from_this();
    boost::asio::post(manager_.ioService(), [self] {
        self->manager_.schedule(false);
        self->manager_.saveTasks();
    });
}

int64_t Channel::completedBytes() const {
    int64_t total = 0;
    for (const auto& segment : meta_.segments) {
        if (segment.completedTime > 0)
            total += segment.completedSize;
    }
    return total;
}

void Channel::stopTransfers() {
    for (auto& fetch : fetches_) {
        if (fetch->client)
            fetch->client->close(true);
    }
    fetches_.clear();
    if (playlistClient_) {
        playlistClient_->close(true);
        playlistClient_.reset();
    }
    downloadRate_ = 0;
}

void Channel::fail(int code, const std::string& details) {
    errorCode_ = code;
    errorDetails_ = details;
    state_ = kStateFailed;
    Log::info("logic::download::Channel(%d)::Download FAILED, task(%s), index path(%s), reason(%s)", __LINE__,
              taskId_.c_str(), indexPath_.c_str(), details.c_str());
    // Whole segments stay: the index keeps them for a resume.
    saveIndex("close");
    stopTransfers();
    bucket_.close();
    auto self = shared_from_this();
    boost::asio::post(manager_.ioService(), [self] {
        self->manager_.schedule(false);
        self->manager_.saveTasks();
    });
}

bool Channel::stop() {
    if (keepFiles_ && errorCode_ == 0)
        saveIndex("close");
    stopTransfers();
    bucket_.close();
    return true;
}

void Channel::suspend() {
    saveIndex("pending");
    stopTransfers();
    bucket_.close();
    state_ = kStatePending;
}

bool Channel::doAction(const std::string& action, const json::Value& params) {
    if (action == "pause") {
        if (state_ != kStatePending && state_ != kStateStarted)
            return false;
        if (state_ == kStateStarted) {
            saveIndex("pause");
            stopTransfers();
            bucket_.close();
        }
        state_ = kStatePaused;
        return true;
    }
    if (action == "resume") {
        if (state_ == kStateStarted)
            return true;
        if (state_ != kStatePending && state_ != kStateFailed && state_ != kStatePaused)
            return false;
        (void)params;
        state_ = kStatePending;
        return true;
    }
    return true;
}

void Channel::deleteFiles() {
    auto self = shared_from_this();
    boost::asio::post(manager_.ioService(), [self] {
        if (File::exists(self->itemDirectory_) && !self->manager_.root().removeTree(self->itemDirectory_))
            Log::error("logic::download::Channel(%d)::Delete local directory(%s) failed", __LINE__,
                       self->itemDirectory_.c_str());
    });
}

bool Channel::saveIndex(const std::string& reason) {
    if (!indexReady_ || !File::exists(itemDirectory_))
        return true;
    json::Value root(json::objectValue);
    root["version"] = json::Value("0.1");
    root["saveTime"] = json::Value(static_cast<Int64>(core::common::getTimeOfDay()));
    root["taskId"] = json::Value(taskId_);
    json::Value& stat = root["stat"];
    stat["totalReceiveBytes"] = json::Value(static_cast<Int64>(completedBytes()));
    json::Value& meta = root["meta"];
    meta["dataSize"] = json::Value(static_cast<Int64>(meta_.dataSize));
    meta["p2pGroupId"] = json::Value(meta_.p2pGroupId);
    json::Value& segments = meta["segments"] = json::Value(json::objectValue);
    for (const auto& segment : meta_.segments) {
        json::Value& entry = segments[std::to_string(segment.id)];
        entry["completedPieceCount"] = json::Value(static_cast<Int64>(segment.completedTime > 0 ? 1 : 0));
        entry["completedTime"] = json::Value(static_cast<Int64>(segment.completedTime));
        entry["completedSize"] =
            json::Value(static_cast<Int64>(segment.completedTime > 0 ? segment.completedSize : 0));
        entry["pieces"] = json::Value(json::objectValue);
    }
    bool ok = writeWholeFile(indexPath_, root.toFastString());
    Log::trace("logic::download::Channel(%d)::save meta state for task(%s), from(%s)", __LINE__,
               taskId_.c_str(), reason.c_str());
    return ok;
}

bool Channel::loadIndex() {
    if (!File::exists(indexPath_))
        return false;
    json::Value root;
    if (!readIndex(indexPath_, root)) {
        Log::error("logic::download::Channel(%d)::Parse index json(%s) context failed", __LINE__,
                   indexPath_.c_str());
        return false;
    }
    if (root["taskId"].asString() != taskId_) {
        Log::info("logic::download::Channel(%d)::Player task id(%s) not match state(%s), drop state(%s)",
                  __LINE__, taskId_.c_str(), root["taskId"].asCString(), indexPath_.c_str());
        return false;
    }
    const json::Value& meta = root["meta"];
    if (meta["dataSize"].asInt64() != meta_.dataSize || meta["p2pGroupId"].asString() != meta_.p2pGroupId) {
        Log::info("logic::download::Channel(%d)::Meta data size or p2p group id not match, drop state(%s)",
                  __LINE__, indexPath_.c_str());
        return false;
    }
    const json::Value& segments = meta["segments"];
    receivedBytes_ = 0;
    for (auto& segment : meta_.segments) {
        std::string path = itemDirectory_ + "/" + std::to_string(segment.id) + ".ts";
        const json::Value& stored = segments[std::to_string(segment.id)];
        int64_t completed = stored["completedTime"].asInt64();
        int64_t storedSize = stored["completedSize"].asInt64();
        core::common::FileInfo info;
        bool present = File::getInfo(path, info);
        // Only a whole segment whose file has the stored length survives; the rest starts over.
        if (completed > 0 && present && static_cast<int64_t>(info.size) == storedSize) {
            segment.completedTime = completed;
            segment.completedSize = storedSize;
            receivedBytes_ += storedSize;
            continue;
        }
        segment.resetReceiveState();
        segment.completedTime = 0;
        if (present)
            manager_.root().removeFile(path);
    }
    return true;
}

bool Channel::verifyLoaded() {
    if (state_ == kStateFinished)
        return true;
    json::Value root;
    bool usable =
        File::exists(indexPath_) && readIndex(indexPath_, root) && root["taskId"].asString() == taskId_;
    if (state_ == kStateStarted || state_ == kStatePending)
        state_ = usable ? kStatePending : kStatePaused;
    return true;
}

bool Channel::writeLocalPlaylist() {
    if (!File::exists(itemDirectory_))
        return true;
    return writeWholeFile(playlistPath_, meta_.m3u8Text);
}

void Channel::loadJson(const json::Value& element) {
    state_ = element["state"].asInt();
    size_ = element["size"].asInt64();
    receivedBytes_ = element["finishedSize"].asInt64();
    createTime_ = storedMicros(element["createTime"].asInt64());
    errorCode_ = element["errorCode"].asInt();
    errorDetails_ = element["errorDetails"].asString();
    finishedTime_ = storedMicros(element["finishedTime"].asInt64());
}

bool Channel::saveJson(json::Value& element) {
    element = json::Value(json::objectValue);
    element["id"] = element["taskid"] = json::Value(taskId_);
    element["name"] = json::Value(name_);
    element["appTag"] = element["app_tag"] = params_["apptag"];
    element["filename"] = json::Value(fileName_);
    element["fileext"] = params_["fileext"];
    element["state"] = json::Value(state_);
    element["stateName"] = element["state_name"] = json::Value(stateName(state_));
    element["url"] = json::Value(url_);
    element["filepath"] = element["filepath_tmp"] = json::Value(itemDirectory_);
    element["errorCode"] = element["error_code"] = json::Value(errorCode_);
    element["errorDetails"] = json::Value(errorDetails_);
    int64_t done = meta_.segments.empty() ? receivedBytes_ : completedBytes();
    size_t whole = 0;
    for (const auto& segment : meta_.segments)
        whole += segment.completedTime > 0 ? 1 : 0;
    double progress = finishedTime_ > 0 ? 100.0
                      : meta_.segments.empty()
                          ? 0.0
                          : static_cast<double>(whole) * 99.0 / static_cast<double>(meta_.segments.size());
    element["progress"] = json::Value(progress);
    element["downloadRate"] = element["download_rate"] = json::Value(static_cast<Int64>(downloadRate_));
    element["downloadRateLastest"] = json::Value(static_cast<Int64>(downloadRate_));
    element["realTotalSize"] = element["size"] =
        json::Value(static_cast<Int64>(finishedTime_ > 0 ? done : size_));
    element["finishedSize"] = element["finished_size"] = json::Value(static_cast<Int64>(done));
    element["createTime"] = element["create_time"] = json::Value(static_cast<Int64>(createTime_ / 1000000));
    element["finishedTime"] = element["finished_time"] = element["transferCompletedTime"] =
        json::Value(static_cast<Int64>(finishedTime_ / 1000000));
    element["removedState"] = element["removed_state"] = json::Value(0);
    element["dataDirectory"] = json::Value(dataDirectory_);
    element["downloadtype"] = json::Value(1);
    element["mediatype"] = json::Value("m3u8");
    element["priority"] = json::Value(order_);
    element["m3u8path"] = json::Value(playlistPath_);
    element["m3u8playurl"] = json::Value(playUrl_);
    element["totalDuration"] = json::Value(static_cast<Int64>(meta_.totalDuration));
    return true;
}

}  // namespace logic::download
