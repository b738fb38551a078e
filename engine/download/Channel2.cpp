/*
 * Downloads one task's file over HTTP into a temporary file and renames it to its destination once
 * complete. start goes through open and respondOpen to learn the data address, then startData and
 * beginData open the file and send a request. onHttpData writes what arrives, and onHttpComplete
 * asks for the next range, retries or ends the task. File work runs on the manager's writer, so
 * each callback locks a weak pointer and most check state_ before going on. finish and named
 * settle the result, and the JSON methods carry a task across a restart.
 */
#include "engine/download/Channel2.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cerrno>
#include <cstring>

#include "engine/channels/vod/VodChannel.h"
#include "engine/download/Channel.h"
#include "engine/download/FileSink.h"
#include "engine/download/HttpClient.h"
#include "engine/download/HttpManager.h"
#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Md5.h"
#include "engine/front/common/Time.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::download {

// Defined here so that the class needs no more than a forward declaration of it, which keeps the
// asio timer type out of the class definition.
struct Channel2::Timer {
    explicit Timer(boost::asio::io_context& ioService) : timer(ioService) {}
    boost::asio::steady_timer timer;
};

using core::common::File;
using core::common::Log;

namespace {

// In microseconds, the unit of getCurrentTime as writeJson's division by 1000000 shows, so a
// transfer may be silent for 30 seconds.
constexpr int64_t kDataTimeout = 30000000;

// The first "%s(%d)%s" name beside `path` that is free.
std::string freeName(const std::string& path) {
    // For "/a/movie.mp4" the tries are "/a/movie(1).mp4", "/a/movie(2).mp4" and so on.
    std::string directory = File::getDirectory(path);
    std::string name = File::getFileName(path);
    std::string ext;
    size_t dot = name.rfind('.');
    // A leading dot does not start an extension: ".profile" becomes ".profile(1)", not
    // "(1).profile".
    if (dot != std::string::npos && dot > 0) {
        ext = name.substr(dot);
        name.resize(dot);
    }
    for (int n = 1; n <= 100000; ++n) {
        std::string candidate = directory + "/" + name + "(" + std::to_string(n) + ")" + ext;
        if (!File::exists(candidate))
            return candidate;
    }
    // With all 100000 names taken the result is empty, and the constructor tests the path it
    // builds from this before using it.
    return std::string();
}

}  // namespace

// Settles the names and paths of the task and starts no transfer. An empty destPath_ marks a task
// whose path was refused: construction still succeeds, and open later returns false, which start
// turns into a failure.
Channel2::Channel2(HttpManager& manager, const json::Value& params, const std::string& url, bool restored)
    : SourceChannel(Download, url, url, downloadServices(manager), manager.listener()),
      manager_(manager),
      params_(params),
      url_(url),
      taskId_(params["taskid"].asString()),
      createTime_(core::common::getCurrentTime()),
      sink_(std::make_unique<FileSink>(manager.dataWriter())),
      timer_(std::make_unique<Timer>(manager.ioService())) {
    // Captures plain this because shared_from_this cannot be used before a shared_ptr owns the
    // object.
    sink_->onWriteFailed = [this](int error) { onWriteFailed(error); };
    context_->playType = "download";
    SourceChannel::applyOpenParams(params, manager.enviroment().customContextParams, {});
    // The channel is identified by a hash of the task id, so the same task gets the same id after
    // a restart.
    if (!taskId_.empty()) {
        id = core::common::md5Hex(taskId_, false);
        metaData_->channelName = id;
        context_->channelId = id;
    }
    dataDirectory_ = params["dataDirectory"].asString();
    name_ = params["name"].asString();
    fileName_ = params["filename"].asString();
    fileExt_ = params["fileext"].asString();
    std::string wanted = params["filepath"].asString();
    File::normalizePath(wanted);
    // A path ending in a slash names a folder, so the file name is added, or the task id when
    // there is none: "/videos/" with "a.mp4" gives "/videos/a.mp4".
    if (!wanted.empty() && wanted.back() == '/')
        wanted += fileName_.empty() ? taskId_ : fileName_;
    destPath_ = manager.root().confine(wanted);
    if (destPath_.empty())
        return;
    // A new task must not take over a file that is already there, while a restored one keeps the
    // path it had, since the file found may be its own.
    if (!restored && File::exists(destPath_))
        destPath_ = manager.root().confine(freeName(destPath_));
    if (destPath_.empty())
        return;
    // A restored task goes back to its stored temporary file, which holds the bytes to resume
    // from. Without a stored path the name is derived, as in "a.mp4.temp". Both paths have to be
    // accepted, so a refused temporary path empties destPath_ too.
    std::string stored = params["filepath_tmp"].asString();
    tempPath_ = restored && !stored.empty() ? manager.root().confine(stored) : destPath_ + ".temp";
    if (tempPath_.empty())
        destPath_.clear();
    // For a new task the name follows destPath_, which may have gained a "(1)" above; a restored
    // one keeps its saved name.
    if (fileName_.empty() || !restored)
        fileName_ = File::getFileName(destPath_);
    if (fileExt_.empty())
        fileExt_ = File::getExtension(fileName_);
    if (name_.empty())
        name_ = fileName_;
}

Channel2::~Channel2() {
    // stopData must not call self(), because shared_from_this throws once destruction has begun.
    // The client holds a plain pointer to this channel and is closed here before the object goes.
    stopData();
}

// Requires the channel to be owned by a shared_ptr; callbacks take a weak pointer from it so that
// waiting work does not keep a removed task alive.
std::shared_ptr<Channel2> Channel2::self() {
    return std::static_pointer_cast<Channel2>(shared_from_this());
}

// Returns true in every case: a failure shows in state_ and errorCode_, not in the return value.
// Each start gets a fresh count of retries.
bool Channel2::start() {
    stopData();
    state_ = kStateStarted;
    errorCode_ = 0;
    errorDetails_.clear();
    retries_ = 0;
    pausedByAction_ = false;
    // A task that knows where its file is goes on from there; any other asks for the address first.
    if (openTime > 0 && !dataUrl_.empty()) {
        startData();
        return true;
    }
    // The channel is open but has no data address, so it is closed first and opened anew.
    if (openTime > 0)
        close();
    // The state is tested as well, so that a task already settled while opening is not failed a
    // second time.
    if (!open() && state_ == kStateStarted)
        finish(kGslbFailed, "GSLB Failed " + std::to_string(kGslbFailed));
    return true;
}

// Returns false without sending a request when the task has no accepted destination or the base
// class cannot open. True means that the answer comes through respondOpen, which in the direct
// mode below runs before this returns.
bool Channel2::open() {
    dataUrl_.clear();
    if (destPath_.empty() || !SourceChannel::open())
        return false;
    const auto& settings = enviroment();
    auto& query = playUrl_->query;
    query["format"] = "1";
    query["expect"] = settings.defaultGslbExpect;
    query["m3v"] = "0";
    query["tss"] = "no";
    // A good GSLB answer is the address of the file itself, not of a playlist to fetch.
    redirectMode = true;
    if (gslbClient_)
        gslbClient_->redirect = true;
    // No scheduling server is asked in this mode. The context is filled in as if one had answered,
    // and respondOpen is called at once with a 302, so the rest of the flow is the same for both
    // modes.
    if (directMetaMode) {
        gslbEncryptUrl = "http://" + settings.mapDomain(logic::vod::Channel::defaultSchedulingHost) +
                         "/recommend?format=1";
        context_->gslbServerResponseCode = 200;
        prepareMeta();
        respondOpen(302, "directMeta", "");
        return true;
    }
    requestGslb();
    return true;
}

// Forgets the data address and zeroes openTime, so the next start goes through open again. state_,
// the sizes and the temporary file are left alone, which lets the task still resume from its
// bytes.
void Channel2::close() {
    stopData();
    dataUrl_.clear();
    SourceChannel::close();
    openTime = 0;
}

void Channel2::onCheckTimer(int error) {
    if (error != 0 || !opened)
        return;
    // A task that is open but not running skips the base class's check; the timer is armed again
    // all the same, so that checks carry on when the task starts again.
    if (state_ == kStateStarted) {
        SourceChannel::onCheckTimer(error);
        return;
    }
    armTimer(-1, *checkTimer_, 3000);
}

// Takes the outcome of the address lookup. The base class goes first, since it may change the
// state, and a task no longer started ignores the answer.
void Channel2::respondOpen(int32_t code, const std::string& details, const std::string& body) {
    if (!opened)
        return;
    SourceChannel::respondOpen(code, details, body);
    if (state_ != kStateStarted)
        return;
    if (code == 500) {
        // Codes up to kGslbFailed are shifted up by 52000 and higher ones kept. The result goes
        // into both the context and the task's error, so the two agree.
        const int32_t gslbCode = context_->gslbServerErrorCode;
        const int32_t raised = gslbCode <= kGslbFailed ? gslbCode + 52000 : gslbCode;
        context_->gslbServerErrorCode = raised;
        finish(raised, "GSLB Failed " + std::to_string(raised));
        return;
    }
    dataUrl_ = metaData_->metaUrl;
    if (dataUrl_.empty()) {
        finish(kGslbFailed, "GSLB Failed " + std::to_string(kGslbFailed));
        return;
    }
    startData();
}

// Keeps every copy of the address in step: the base class's, the task's own, the parsed one and
// both parameter sets. dataUrl_ is untouched, so the caller has to close the channel for the new
// address to be looked up.
void Channel2::setSource(const std::string& address) {
    url = url_ = address;
    playUrl_->parse(address);
    params_["url"] = json::Value(address);
    openParams["url"] = json::Value(address);
}

// Moves on after a range that went well, so it counts in restarts_ and not in retries_. startData
// is posted because this runs inside a client callback, and beginData may reuse or replace that
// client. Closing the sink first makes onHttpData drop bytes that still arrive.
void Channel2::askNextRange() {
    sink_->close();
    ++restarts_;
    std::weak_ptr<Channel2> weak = self();
    boost::asio::post(manager_.ioService(), [weak] {
        if (auto self = weak.lock())
            self->startData();
    });
}

// Prepares the temporary file for a request; it is the common entry for a first start, the next
// range and a retry. It runs from posted work too, so a pause or stop made in the meantime is
// caught by the checks here.
void Channel2::startData() {
    sink_->close();
    if (pausedByAction_ || state_ != kStateStarted || dataUrl_.empty())
        return;
    if (sink_->pending() > 0) {
        // The last transfer's bytes land first: the next one goes on from the file's length.
        std::weak_ptr<Channel2> weak = self();
        sink_->whenDone([weak] {
            if (auto self = weak.lock())
                self->startData();
        });
        return;
    }
    // The folder and the file are made on the writer, so that a slow disk never holds the loop; a file
    // already there is resumed from its length when the server takes ranges.
    std::weak_ptr<Channel2> weak = self();
    sink_->open(
        tempPath_, rangeMode_,
        [root = manager_.root(), directory = File::getDirectory(tempPath_)] {
            // Runs on the writer, so it works on copies of the root and the directory and touches
            // no member of the channel. A folder outside the root is not created.
            if (!File::exists(directory) && root.contains(directory))
                File::createDirectories(directory, 0755, true);
        },
        [weak](int error) {
            if (auto self = weak.lock())
                self->beginData(error);
        });
}

void Channel2::beginData(int error) {
    if (error != 0) {
        Log::error("logic::download::Channel2(%d)::Open local file failed, %d:%s, task(%s), file(%s)",
                   __LINE__, error, std::strerror(error), taskId_.c_str(), tempPath_.c_str());
        finish(51001, "Open local file failed");
        return;
    }
    // The length of the file on disk replaces the counted or stored progress, so bytes that never
    // landed are asked for again.
    finishedSize_ = sink_->openedSize();
    // Everything is already there, for example after a failed rename, so no request is sent.
    if (totalSize_ > 0 && finishedSize_ >= totalSize_) {
        finish(0, "OK");
        return;
    }
    const bool keepAlive = manager_.enviroment().cdnKeepAlive;
    // With keep-alive the client of the last request asks for the next range on its connection.
    if (client_ && keepAlive) {
        // The reused client would otherwise send the Range header of its last request again.
        client_->requestHeaders.clear();
    } else {
        if (client_) {
            client_->close(true);
            client_.reset();
        }
        client_ = std::make_shared<HttpClient>(manager_.ioService(), this);
    }
    // These describe a single request: firstData_ makes onHttpData examine the reply's headers
    // once, and requestBytes_ counts what this request brought.
    firstData_ = true;
    requestBytes_ = 0;
    lastDataTime_ = core::common::getCurrentTime();
    rangeValue_.clear();
    // With nothing on disk no Range is sent, and that plain request is the probe. Later ones ask
    // for one step at most: with 2097152 of 5000000 bytes present the value is
    // "bytes=2097152-4194303". The last step is cut at the file's size, and without a known size
    // the range is left open.
    if (rangeMode_ && finishedSize_ > 0) {
        rangeValue_ = "bytes=" + std::to_string(finishedSize_) + "-";
        if (totalSize_ > 0)
            rangeValue_ +=
                std::to_string(finishedSize_ + std::min(totalSize_ - finishedSize_, kProbeSize) - 1);
        client_->requestHeaders["Range"] = rangeValue_;
    }
    client_->keepAlive = keepAlive;
    client_->answer401 = keepAlive;
    // Later ranges of the same task are not logged in detail, as a large file takes many of them.
    client_->verbose = restarts_ == 0;
    client_->name = "download::data";
    client_->download(dataUrl_);
    armDataTimer();
}

// Ends the transfer but keeps dataUrl_, the sizes and state_, so startData can go on later;
// callers set the new state themselves.
void Channel2::stopData() {
    timer_->timer.cancel();
    if (client_) {
        client_->close(true);
        client_.reset();
    }
    sink_->close();
    downloadRate_ = 0;
    rangeValue_.clear();
}

// Called as body bytes arrive, and by onHttpComplete for a body still held at the end. Callbacks
// from a client that has been replaced are ignored by comparing pointers.
void Channel2::onHttpData(HttpClient* client) {
    if (client != client_.get() || state_ != kStateStarted)
        return;
    // Renewed before the status is looked at, so the body of an error reply also counts as a sign
    // of life for the data timer.
    lastDataTime_ = core::common::getCurrentTime();
    int status = client->statusCode();
    std::string& body = client->body();
    if (status < 200 || status > 299 || pausedByAction_ || !sink_->isOpen()) {
        body.clear();
        return;
    }
    const auto& headers = client->responseHeaders();
    auto encoding = headers.find("content-encoding");
    // The client hands a compressed reply over only at its end, inflated: its lengths count the
    // compressed bytes, the body it holds is the whole file.
    bool compressed =
        encoding != headers.end() && !encoding->second.empty() && encoding->second != "identity";
    if (firstData_) {
        firstData_ = false;
        if (status == 206 && !rangeValue_.empty() && !compressed) {
            // The first number in the header is the start offset: "bytes 2097152-4194303/5000000"
            // gives 2097152. A missing header leaves -1, which matches no offset and leads to a
            // retry.
            auto range = headers.find("content-range");
            int64_t from = -1;
            if (range != headers.end()) {
                size_t at = range->second.find_first_of("0123456789");
                if (at != std::string::npos)
                    from = std::strtoll(range->second.c_str() + at, nullptr, 10);
            }
            if (from != finishedSize_) {
                // Writing these bytes at our offset would splice a wrong piece into the file.
                Log::error(
                    "logic::download::Channel2(%d)::Range reply starts at %ld, asked for %ld, task(%s)",
                    __LINE__, static_cast<long>(from), static_cast<long>(finishedSize_), taskId_.c_str());
                body.clear();
                client_->close(true);
                client_.reset();
                sink_->close();
                retryOrFail("Range reply does not start at the asked offset");
                return;
            }
        }
        // A 200 to a ranged request carries the file from its first byte, so what was stored is
        // dropped and writing starts at 0. With rangeMode_ off, later requests carry no Range.
        if (status == 200 && !rangeValue_.empty()) {
            Log::info("logic::download::Channel2(%d)::Range not supported, reset position, task(%s)",
                      __LINE__, taskId_.c_str());
            rangeMode_ = false;
            sink_->truncate(0);
            finishedSize_ = 0;
        }
        // A size already known, from a saved task or an earlier reply, is not replaced.
        if (totalSize_ <= 0) {
            int64_t learned = -1;
            if (compressed) {
                if (status == 200)
                    learned = finishedSize_ + static_cast<int64_t>(body.size());
            } else if (status == 200 && client->contentLength() > 0) {
                learned = client->contentLength();
            } else {
                // Here a 206 gives the whole size after the slash, 5000 in "bytes 0-99/5000",
                // while its content length would count the part alone. An unknown size written as
                // "*" parses to 0 and is not taken.
                auto range = headers.find("content-range");
                if (range != headers.end()) {
                    size_t slash = range->second.rfind('/');
                    if (slash != std::string::npos)
                        learned = std::strtoll(range->second.c_str() + slash + 1, nullptr, 10);
                }
            }
            if (learned > 0) {
                totalSize_ = learned;
                Log::info("logic::download::Channel2(%d)::Reset file size to http size(%ld), task(%s)",
                          __LINE__, static_cast<long>(totalSize_), taskId_.c_str());
                manager_.saveTasks();
            }
        }
    }
    size_t take = body.size();
    // On false the task has been finished and the client released, so nothing below may run.
    if (totalSize_ <= 0 && !unsizedFits(static_cast<int64_t>(take)))
        return;
    // Bytes past the known size are cut off: with 90 of 100 bytes present, a piece of 20 is cut to
    // 10. The lower bound of 0 matters because a negative difference would turn into a huge
    // size_t.
    if (totalSize_ > 0 && finishedSize_ + static_cast<int64_t>(take) > totalSize_)
        take = static_cast<size_t>(std::max<int64_t>(0, totalSize_ - finishedSize_));
    // The range probe takes its first two mebibytes and no more: the rest comes with the ranged request.
    const bool probing = rangeMode_ && rangeValue_.empty() && !compressed && !client->success();
    // Counted per request: after 2000000 bytes a piece of 200000 is cut to 97152, which fills the
    // probe exactly.
    if (probing && requestBytes_ + static_cast<int64_t>(take) > kProbeSize)
        take = static_cast<size_t>(kProbeSize - requestBytes_);
    sink_->write(finishedSize_, body.data(), take);
    body.clear();
    // Counts bytes handed to the sink, which may not be on disk yet; finish waits for those and
    // onWriteFailed measures the file anew.
    finishedSize_ += static_cast<int64_t>(take);
    requestBytes_ += static_cast<int64_t>(take);
    downloadRate_ = client->speed();
    // A file that ends within the probe needs no further request and completes through
    // onHttpComplete.
    if (probing && requestBytes_ >= kProbeSize && (totalSize_ <= 0 || finishedSize_ < totalSize_)) {
        // The first two mebibytes are in: the rest is asked for with a range, which shows whether the
        // server honours ranges.
        client_->logResult("cancel");
        client_->close(true);
        client_.reset();
        askNextRange();
        return;
    }
    if (sink_->backlog() >= kWriteBacklog) {
        // The sender waits while the disk catches up, rather than the bytes waiting here.
        client->holdReading(true);
        // Reading goes on once the backlog has halved, so it does not switch on and off with each
        // write. Both pointers are weak, and the client must still be the current one, as a retry
        // may have replaced it during the wait.
        std::weak_ptr<Channel2> weak = self();
        std::weak_ptr<HttpClient> held = client_;
        sink_->whenBacklogAtMost(kWriteBacklog / 2, [weak, held] {
            auto self = weak.lock();
            auto reading = held.lock();
            if (!self || !reading || reading != self->client_)
                return;
            // Silence is measured from here, so the time spent holding the sender back is not
            // counted as its own.
            self->lastDataTime_ = core::common::getCurrentTime();
            reading->holdReading(false);
        });
    }
}

// Ends the task after a failed write, whose bytes finishedSize_ had already counted. A file that
// can still be read gives 51008, which finish turns into a failed state; otherwise 51007 leaves
// the task paused with nothing stored.
void Channel2::onWriteFailed(int error) {
    if (state_ != kStateStarted)
        return;
    Log::error("logic::download::Channel2(%d)::Write data to file failed(%d: %s), file(%s) failed, task(%s)",
               __LINE__, error, std::strerror(error), tempPath_.c_str(), taskId_.c_str());
    if (client_) {
        client_->close(true);
        client_.reset();
    }
    sink_->close();
    // What was written stays for a later resume, which goes on from the file's length.
    core::common::FileInfo info;
    const bool kept = File::getInfo(tempPath_, info);
    finishedSize_ = kept ? static_cast<int64_t>(info.size) : 0;
    finish(kept ? 51008 : 51007,
           error == ENOSPC ? "no enough space left on device" : "Write data to file failed");
}

// Decides whether the next bytes of a body of unknown size may be written. A refusal ends the task
// with 51008 and keeps the bytes already stored.
bool Channel2::unsizedFits(int64_t take) {
    // Without a size an endless body would fill the disk: it is bound by the setting and by the space left.
    const char* refused = nullptr;
    if (finishedSize_ + take > manager_.enviroment().downloadUnsizedLimit) {
        refused = "Data larger than the download limit";
    } else if (finishedSize_ + take - lastSpaceCheck_ >= kSpaceCheckStep || lastSpaceCheck_ == 0) {
        // Remembers the size at this check, so the disk is asked on the first piece and then once
        // per kSpaceCheckStep. The space has to hold this piece and a further step, to cover the
        // bytes until the next check. If the space cannot be read, the download goes on.
        lastSpaceCheck_ = finishedSize_ + take;
        core::common::DiskSpace space;
        if (core::common::getDiskSpace(File::getDirectory(tempPath_), space) &&
            space.availableBytes < take + kSpaceCheckStep)
            refused = "no enough space left on device";
    }
    if (refused == nullptr)
        return true;
    Log::error("logic::download::Channel2(%d)::%s, %ld bytes without a size, task(%s)", __LINE__, refused,
               static_cast<long>(finishedSize_ + take), taskId_.c_str());
    client_->close(true);
    client_.reset();
    sink_->close();
    finish(51008, refused);
    return false;
}

// Decides what follows a request that has ended: the next range, a retry, a failure or completion.
// Without a known size, the end of a good reply counts as the end of the file.
void Channel2::onHttpComplete(HttpClient* client) {
    if (client != client_.get() || state_ != kStateStarted)
        return;
    int status = client->statusCode();
    Log::info(
        "logic::download::Channel2(%d)::Data request complete, response code(%d), size(%ld/%ld), task(%s)",
        __LINE__, status, static_cast<long>(finishedSize_), static_cast<long>(totalSize_), taskId_.c_str());
    if (client->success() && status >= 200 && status <= 299) {
        if (client->bodyUndecodable()) {
            finish(51010, "Compressed reply could not be inflated");
            return;
        }
        // A body still held here was not handed over piece by piece: a compressed reply, whole and
        // inflated. A playlist in its place is not the file asked for.
        if (status == 200 && client->body().substr(0, 10).find("EXTM3U") != std::string::npos) {
            finish(51009, "Not Mp4");
            return;
        }
        if (!client->body().empty())
            onHttpData(client);
        // Handling the held body may itself have ended the task, for instance through the size
        // limit.
        if (state_ != kStateStarted)
            return;
        if (totalSize_ > 0 && finishedSize_ < totalSize_) {
            // A reply that brought no bytes goes to the counted retry; asking for the next range
            // instead could repeat the same request without end.
            if (!rangeMode_ || requestBytes_ == 0) {
                retryOrFail("Data ended before the file's size");
                return;
            }
            // The range asked for came whole: the next one follows, on the same client.
            askNextRange();
            return;
        }
        finish(0, "OK");
        return;
    }
    // A client error is final, as asking again would give the same answer. 408 and 429 are passing
    // conditions and are retried, as are server errors and failed connections.
    if (client->success() && status >= 400 && status <= 499 && status != 408 && status != 429) {
        finish(51005, "Data Download Failed, response code " + std::to_string(status));
        return;
    }
    retryOrFail("Data Download Failed, response code " + std::to_string(status));
}

// Starts the transfer again at the same address, going on from the file's length. Arriving data
// does not clear the count, so kMaxRetries covers the whole run since start.
void Channel2::retryOrFail(const std::string& reason) {
    if (++retries_ > kMaxRetries) {
        finish(51005, reason);
        return;
    }
    Log::error("logic::download::Channel2(%d)::Data failed for task(%s), %d try times, retry again ...",
               __LINE__, taskId_.c_str(), retries_);
    // A request that failed or fell silent leaves its connection behind: the retry starts on a new one.
    if (client_) {
        // The wording of the reason matters: armDataTimer's text contains "timeout", and that word
        // selects the logged result.
        client_->logResult(reason.find("timeout") != std::string::npos ? "timeout" : "cancel");
        client_->close(true);
        client_.reset();
    }
    std::weak_ptr<Channel2> weak = self();
    boost::asio::post(manager_.ioService(), [weak] {
        if (auto self = weak.lock())
            self->startData();
    });
}

// Looks every 10 seconds for a silent transfer. As the limit is 30 seconds, silence is noticed
// after 30 to 40: with the last byte 5 seconds after arming, the look at 30 sees 25 seconds and
// passes, and the one at 40 sees 35 and retries.
void Channel2::armDataTimer() {
    // Setting a new expiry cancels the wait before it, whose handler then gets an error and
    // returns.
    timer_->timer.expires_after(std::chrono::seconds(10));
    std::weak_ptr<Channel2> weak = self();
    timer_->timer.async_wait([weak](const boost::system::error_code& error) {
        auto self = weak.lock();
        if (!self || error || self->state_ != kStateStarted)
            return;
        if (core::common::getCurrentTime() - self->lastDataTime_ <= kDataTimeout) {
            if (self->client_) {
                self->client_->refreshSpeed();
                self->downloadRate_ = self->client_->speed();
            }
            self->armDataTimer();
            return;
        }
        self->retryOrFail("Data Download Failed, Date timeout");
    });
}

// Ends the transfer with a result. Success takes up to three passes: wait for pending writes,
// rename on the writer, then named sets the state. Until then the task stays started, which is how
// a stop or a failed write in between is noticed. A failure is settled at once.
void Channel2::finish(int code, const std::string& reason) {
    timer_->timer.cancel();
    sink_->close();
    if (client_) {
        client_->close(true);
        client_.reset();
    }
    if (code == 0 && sink_->pending() > 0) {
        // The file takes its name once its last bytes are on the disk; a failed write fails it instead.
        std::weak_ptr<Channel2> weak = self();
        sink_->whenDone([weak, reason] {
            auto self = weak.lock();
            if (self && self->state_ == kStateStarted)
                self->finish(0, reason);
        });
        return;
    }
    if (code == 0) {
        // The rename waits on the writer behind any file work still there, off the loop.
        naming_ = true;
        // Shared by the two steps below: the rename stores its result in it and the callback reads
        // it, without the writer touching the channel.
        auto moved = std::make_shared<bool>(false);
        std::weak_ptr<Channel2> weak = self();
        manager_.dataWriter().post(
            [moved, from = tempPath_, to = destPath_] { *moved = File::rename(from, to, true); },
            [weak, moved, reason] {
                if (auto self = weak.lock())
                    self->named(*moved, reason);
            });
        return;
    }
    errorCode_ = code;
    errorDetails_ = reason;
    // A failed task and a paused one can both be resumed through doAction.
    state_ = code == 51007 ? kStatePaused : kStateFailed;
    Log::info("logic::download::Channel2(%d)::Download FAILED, task(%s), temp(%s), reason(%s)", __LINE__,
              taskId_.c_str(), tempPath_.c_str(), reason.c_str());
    if (finishedSize_ <= 0) {
        manager_.root().removeFile(tempPath_);
        // Nothing to go on from: the next start asks for the address again.
        close();
    }
    // The new state is set before the manager schedules and saves, so both work with the settled
    // task.
    manager_.schedule(false);
    manager_.saveTasks();
}

// Receives the result of the rename. If it failed, the data stays in the temporary file; with a
// known size and ranges in use, a resumed task finds it complete in beginData and repeats just the
// rename.
void Channel2::named(bool moved, const std::string& reason) {
    naming_ = false;
    // Stopped meanwhile (removed, or the queue closing): the task is no longer there to finish.
    if (state_ != kStateStarted)
        return;
    Log::info(
        "logic::download::Channel2(%d)::Download OK, moved file %s when complete, task(%s), temp(%s), "
        "dest(%s)",
        __LINE__, moved ? "OK" : "FAILED", taskId_.c_str(), tempPath_.c_str(), destPath_.c_str());
    finishTime_ = core::common::getCurrentTime();
    errorCode_ = moved ? 0 : 3;
    errorDetails_ = moved ? reason : "Move temp file failed";
    state_ = moved ? kStateFinished : kStateFailed;
    manager_.schedule(false);
    manager_.saveTasks();
}

// Returns false when the task's state does not allow the action, and true for an action it does
// not know.
bool Channel2::doAction(const std::string& action, const json::Value& params) {
    if (action == "pause") {
        if ((state_ != kStatePending && state_ != kStateStarted) || naming_)
            return false;
        stopData();
        // Before its address is known a task keeps nothing worth going on from.
        if (dataUrl_.empty())
            close();
        pausedByAction_ = true;
        state_ = kStatePaused;
        return true;
    }
    if (action == "resume") {
        // Only a task that stopped goes on; a waiting or running one has nothing to resume.
        if (state_ != kStateFailed && state_ != kStatePaused)
            return false;
        // Closing keeps the temporary file and the known size, so a new address continues the same
        // file instead of starting it over.
        const std::string address = params["url"].asString();
        if (!address.empty() && address != url_) {
            setSource(address);
            // The old address's location is not the new one's: the next start asks for it afresh.
            close();
        }
        // Resuming puts the task in the waiting state and sends nothing itself; the transfer
        // begins with start.
        state_ = kStatePending;
        pausedByAction_ = false;
        return true;
    }
    return true;
}

// Ends the transfer without changing state_, which is left to the caller.
bool Channel2::stop() {
    close();
    return true;
}

// Puts the task back to waiting. Unlike a pause it leaves pausedByAction_ unset, and a rename
// under way is allowed to end.
void Channel2::suspend() {
    if (naming_)
        return;
    stopData();
    if (dataUrl_.empty())
        close();
    state_ = kStatePending;
}

// Corrects a loaded state against the files on disk, as a task saved as running or waiting has no
// transfer after a restart. Other states are kept.
bool Channel2::verifyLoaded() {
    if (state_ != kStateStarted && state_ != kStatePending)
        return true;
    if (File::exists(tempPath_)) {
        state_ = kStatePending;
        return true;
    }
    // Stopped while the file took its name on the writer: it holds its name and its whole size.
    core::common::FileInfo info;
    if (totalSize_ > 0 && File::getInfo(destPath_, info) && static_cast<int64_t>(info.size) == totalSize_) {
        state_ = kStateFinished;
        finishedSize_ = totalSize_;
        errorCode_ = 0;
        errorDetails_ = "OK";
        if (finishTime_ == 0)
            finishTime_ = core::common::getCurrentTime();
        return true;
    }
    // The temporary file is gone and no finished one matches. A task that had stored nothing can
    // simply wait its turn, while one that lost its bytes is paused until it is resumed.
    state_ = finishedSize_ == 0 ? kStatePending : kStatePaused;
    return true;
}

void Channel2::deleteFiles() {
    for (const std::string* path : {&tempPath_, &destPath_}) {
        if (!path->empty() && !manager_.discard(*path))
            Log::error("logic::download::Channel2(%d)::Delete file failed, task(%s), path(%s)", __LINE__,
                       taskId_.c_str(), path->c_str());
    }
    // Set even if a file could not be deleted. Callbacks still waiting test for the started state
    // and so do nothing more.
    state_ = kStateRemoved;
}

// Reads back the progress that writeJson saved; names and paths are taken by the constructor from
// its parameters.
void Channel2::loadJson(const json::Value& element) {
    state_ = element["state"].asInt();
    // writeJson stores an unknown size as 0, and in memory it is -1. The checks for a size above 0
    // treat both as unknown.
    totalSize_ = element["size"].asInt64() != 0 ? element["size"].asInt64() : -1;
    finishedSize_ = element["finishedSize"].asInt64();
    // Times are saved in whole seconds and kept in microseconds, so a fraction is lost: 5500000 is
    // saved as 5.
    createTime_ = storedMicros(element["createTime"].asInt64());
    errorCode_ = element["errorCode"].asInt();
    errorDetails_ = element["errorDetails"].asString();
    finishTime_ = storedMicros(element["transferCompletedTime"].asInt64());
}

// Writes the task for saving and reporting. Several values appear under two spellings, so a change
// to one has to be made to both. loadJson and the constructor read some of these keys back, and
// renaming those would lose data on a restart.
void Channel2::writeJson(json::Value& element) const {
    using Int64 = json::Value::Int64;
    element = json::Value(json::objectValue);
    element["id"] = element["taskid"] = json::Value(taskId_);
    element["name"] = json::Value(name_);
    element["appTag"] = element["app_tag"] = params_["apptag"];
    element["filename"] = json::Value(fileName_);
    element["fileext"] = json::Value(fileExt_);
    element["state"] = json::Value(state_);
    element["stateName"] = element["state_name"] = json::Value(stateName(state_));
    element["url"] = json::Value(url_);
    element["filepath"] = json::Value(destPath_);
    element["filepath_tmp"] = json::Value(tempPath_);
    element["errorCode"] = element["error_code"] = json::Value(errorCode_);
    element["errorDetails"] = json::Value(errorDetails_);
    // A finish time means 100 even when the size was never learned. Otherwise 25 of 200 bytes give
    // 12.5, and an unknown size gives 0, which also avoids dividing by it.
    double progress = finishTime_ > 0 ? 100.0
                      : totalSize_ > 0
                          ? static_cast<double>(finishedSize_) * 100.0 / static_cast<double>(totalSize_)
                          : 0.0;
    element["progress"] = json::Value(progress);
    element["downloadRate"] = element["download_rate"] = json::Value(static_cast<Int64>(downloadRate_));
    element["downloadRateLastest"] = json::Value(static_cast<Int64>(downloadRate_));
    element["size"] = json::Value(static_cast<Int64>(totalSize_ > 0 ? totalSize_ : 0));
    element["finishedSize"] = element["finished_size"] = json::Value(static_cast<Int64>(finishedSize_));
    element["createTime"] = element["create_time"] = json::Value(static_cast<Int64>(createTime_ / 1000000));
    element["finishedTime"] = element["finished_time"] = element["transferCompletedTime"] =
        json::Value(static_cast<Int64>(finishTime_ / 1000000));
    element["removedState"] = element["removed_state"] = json::Value(0);
    element["dataDirectory"] = json::Value(dataDirectory_);
    element["downloadtype"] = json::Value(params_["downloadtype"].asInt());
    element["mediatype"] = json::Value(params_["mediatype"].asString());
    // Whether the source is fetched as it is or located first outlives a restart with the task.
    if (params_.isMember("direct"))
        element["direct"] = json::Value(params_["direct"].asString());
    element["priority"] = json::Value(order_);
}

}  // namespace logic::download
