#pragma once
// A download task for one file fetched straight from its address, or, for a partner address, from the
// data address a signed meta request returns, in ranges of at most 2 MiB. Written to "<path>.tmp" on the
// queue's data writer, resumed from that file's length, moved to the requested path once complete and on
// the disk.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/download/DownloadTask.h"
#include "engine/download/HttpClientListener.h"
#include "engine/transport/http/HttpDownloaderListener.h"

namespace core::tarnel {
class Timer;
}

namespace logic::download {

class FileSink;
class HttpClient;
class HttpManager;

class HttpItem final : public core::tarnel::HttpDownloaderListener,
                       public std::enable_shared_from_this<HttpItem>,
                       public HttpClientListener,
                       public DownloadTask {
  public:
    static constexpr int64_t kChunkSize = 2097152;
    static constexpr int64_t kPlayUrlLifetime = 300000000;
    static constexpr int kMaxTries = 5;
    // Bytes waiting for the disk past which the body is no longer read until half are written.
    static constexpr int64_t kWriteBacklog = int64_t{8} << 20;

    explicit HttpItem(HttpManager& manager);
    ~HttpItem();

    // Fills a new task from an add request; false when no free file path could be found.
    bool fill(const std::string& url, const json::Value& params);
    // "<stem>(n).<ext>" beside `path`, with n from 1, that does not exist yet; empty when none is free.
    static std::string makeFreePath(const std::string& path);

    int& state() override { return state_; }
    bool start() override;
    void stateJson(json::Value&) override {}
    bool doAction(const std::string&, const json::Value&) override { return true; }
    bool saveJson(json::Value&) override { return true; }
    bool verifyLoaded() override { return true; }
    const std::string& taskId() const override { return taskId_; }
    bool stop() override;
    void itemJson(json::Value& element, bool full) override;
    const std::string& tempFilePath() const override { return tempPath_; }
    const std::string& filePath() const override { return filePath_; }
    int& order() override { return order_; }
    void deleteFiles() override;
    void setKeepFiles(bool) override {}
    void pause() override;
    void suspend() override;
    bool isChannel() const override { return false; }
    void loadJson(const json::Value& element) override;

    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* downloader) override;
    void onHttpData(HttpClient* client) override;
    void onHttpComplete(HttpClient* client) override;

  private:
    void beginTransfer(bool retry);
    void startData();
    // The transfer, once the writer has opened the file (`error` 0) or failed to.
    void beginData(int error);
    void finish(int code, const std::string& text);
    void onWriteFailed(int error);
    void armMetaTimeout(int milliseconds);
    void onMetaTimeout();
    void armDataTimer(int milliseconds);
    void onDataTimer();
    void closeMeta(const std::string& result);
    void closeData(const std::string& result);
    std::string signedMetaUrl() const;

    HttpManager& manager_;
    bool resumeAllowed_ = true;
    bool partnerMode_ = false;
    int metaTries_ = 0;
    int dataTries_ = 0;
    int chunkRequests_ = 0;
    int64_t playUrlTime_ = 0;
    int64_t lastDataTime_ = 0;
    int64_t firstDataTime_ = 0;
    int64_t requestBytes_ = 0;
    std::string dataUrl_;
    std::string rangeValue_;
    int state_ = kStateInit;
    int order_ = 0;
    int errorCode_ = 0;
    int removeState_ = 5;
    double progress_ = 0;
    int64_t size_ = -1;
    int64_t finishedSize_ = 0;
    int64_t sampledRate_ = 0;
    int64_t rate_ = 0;
    int64_t createTime_ = 0;
    int64_t updateTime_ = 0;
    int64_t finishedTime_ = 0;
    int64_t transferCompletedTime_ = 0;
    std::string taskId_;
    std::string url_;
    std::string appTag_;
    std::string name_;
    std::string protocol_;
    std::string tempPath_;
    std::string filePath_;
    std::string fileName_;
    std::string fileExt_;
    std::string errorDetails_;
    std::unique_ptr<FileSink> sink_;
    std::shared_ptr<core::tarnel::HttpDownloader> meta_;
    std::shared_ptr<HttpClient> client_;
    // A steady timer on the engine thread, kept out of this header.
    std::unique_ptr<core::tarnel::Timer> timer_;
};

}  // namespace logic::download
