#pragma once
// A download task for one file over HTTP (typically an MP4): located through the channel base (the GSLB
// service answers the address to fetch, or the source itself in direct mode), written to "<path>.temp"
// on the queue's data writer, resumed from the temporary file's length with a Range request, moved to
// the requested path once complete and on the disk. The first two mebibytes of a fresh download show
// whether the server honours ranges; from then on a file of known size is fetched two mebibytes a
// request over one kept connection.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/channels/base/SourceChannel.h"
#include "engine/download/DownloadTask.h"
#include "engine/download/HttpClientListener.h"
#include "engine/front/json/Value.h"

namespace logic::download {

class FileSink;
class HttpClient;
class HttpManager;

class Channel2 final : public logic::base::SourceChannel, public DownloadTask, public HttpClientListener {
  public:
    // Failed data requests in a row before the task fails.
    static constexpr int kMaxRetries = 5;
    // A body of unknown length is checked against the free space each time this much more arrived,
    // and ends while at least this much is still free.
    static constexpr int64_t kSpaceCheckStep = int64_t{16} << 20;
    // Bytes waiting for the disk past which the body is no longer read until half are written.
    static constexpr int64_t kWriteBacklog = int64_t{8} << 20;
    // The length of the range probe and of every ranged request of a file of known size.
    static constexpr int64_t kProbeSize = 2097152;
    // A GSLB failure without an error code of its own.
    static constexpr int32_t kGslbFailed = 51999;

    Channel2(HttpManager& manager, const json::Value& params, const std::string& url, bool restored);
    ~Channel2() override;

    // The channel base: only its location step is used; it has no playlist, pieces or peers.
    bool open() override;
    void close() override;
    void respondOpen(int32_t code, const std::string& details, const std::string& body) override;
    bool onMetaReady() override { return true; }
    void schedule(bool) override {}
    void onTimer(int32_t, protocol::base::Timer&, int) override {}
    // Only a task that transfers reports; a paused, failed or finished one keeps its timer and is quiet.
    void onCheckTimer(int error) override;

    // The download task; pausing goes through doAction.
    using SourceChannel::pause;
    int& state() override { return state_; }
    bool start() override;
    void stateJson(json::Value& element) override { writeJson(element); }
    bool doAction(const std::string& action, const json::Value& params) override;
    bool saveJson(json::Value& element) override {
        writeJson(element);
        return true;
    }
    bool verifyLoaded() override;
    const std::string& taskId() const override { return taskId_; }
    bool stop() override;
    void itemJson(json::Value&, bool) override {}
    const std::string& tempFilePath() const override { return tempPath_; }
    const std::string& filePath() const override { return destPath_; }
    int& order() override { return order_; }
    void deleteFiles() override;
    void setKeepFiles(bool) override {}
    void pause() override {}
    void suspend() override;
    bool isChannel() const override { return true; }
    void loadJson(const json::Value& element) override;

    void onHttpData(HttpClient* client) override;
    void onHttpComplete(HttpClient* client) override;

  private:
    // False, with the task failed, when `take` more bytes of a body without a size may not be written.
    bool unsizedFits(int64_t take);
    void startData();
    // Closes the file's current write and asks for the next range on the loop's next turn.
    void askNextRange();
    // The transfer, once the writer has opened the file (`error` 0) or failed to.
    void beginData(int error);
    void stopData();
    void finish(int code, const std::string& reason);
    // The end of a finish, once the file has (`moved`) or has not taken its name.
    void named(bool moved, const std::string& reason);
    void retryOrFail(const std::string& reason);
    void onWriteFailed(int error);
    void armDataTimer();
    void writeJson(json::Value& element) const;
    // The next source address, taken at the next open.
    void setSource(const std::string& address);
    std::shared_ptr<Channel2> self();

    HttpManager& manager_;
    json::Value params_;
    std::string url_;
    std::string taskId_;
    std::string name_;
    std::string fileName_;
    std::string fileExt_;
    std::string dataDirectory_;
    std::string destPath_;
    std::string tempPath_;
    int state_ = kStatePending;
    int order_ = 0;
    int errorCode_ = 0;
    std::string errorDetails_;
    bool rangeMode_ = true;
    bool pausedByAction_ = false;
    bool firstData_ = true;
    // The file takes its name on the writer: until then the task is neither paused nor suspended.
    bool naming_ = false;
    int64_t finishedSize_ = 0;
    int64_t lastSpaceCheck_ = 0;
    int64_t totalSize_ = -1;
    int64_t createTime_ = 0;
    int64_t finishTime_ = 0;
    int64_t lastDataTime_ = 0;
    int64_t downloadRate_ = 0;
    std::string rangeValue_;
    // Where the data requests go: the location the GSLB service answered, or the source itself.
    std::string dataUrl_;
    // Bytes written from the current request, and the data requests begun after the first.
    int64_t requestBytes_ = 0;
    int restarts_ = 0;
    int retries_ = 0;
    std::unique_ptr<FileSink> sink_;
    std::shared_ptr<HttpClient> client_;
    // A steady timer on the engine thread, kept out of this header.
    struct Timer;
    std::unique_ptr<Timer> timer_;
};

}  // namespace logic::download
