#pragma once
// An HLS download task: fetches the playlist, stores every segment as "<id>.ts" in the task's folder
// through its FileBucket, keeps the resumable "download.index" (only whole segments survive a
// restart) and the local playlist "index.m3u8" that the local server plays from.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/download/DownloadTask.h"
#include "engine/download/FileBucket.h"
#include "engine/front/json/Value.h"
#include "engine/transport/playlist/MetaData.h"

namespace logic::download {

class HttpClient;
class HttpManager;

class Channel : public DownloadTask, public std::enable_shared_from_this<Channel> {
  public:
    // Failed fetches of one segment before the task fails.
    static constexpr int kSegmentRetries = 5;

    Channel(HttpManager& manager, const json::Value& params, const std::string& url, bool restored);
    ~Channel();

    int& state() override { return state_; }
    bool start() override;
    void stateJson(json::Value& element) override { saveJson(element); }
    bool doAction(const std::string& action, const json::Value& params) override;
    bool saveJson(json::Value& element) override;
    bool verifyLoaded() override;
    std::string taskId() const override { return taskId_; }
    bool stop() override;
    void itemJson(json::Value&, bool) override {}
    std::string tempFilePath() const override { return itemDirectory_; }
    std::string filePath() const override { return itemDirectory_; }
    int& order() override { return order_; }
    void deleteFiles() override;
    void setKeepFiles(bool keep) override { keepFiles_ = keep; }
    void pause() override {}
    void suspend() override;
    bool isChannel() const override { return true; }
    void loadJson(const json::Value& element) override;

    bool saveIndex(const std::string& reason);
    // True when the stored index belongs to this task and playlist; applies its whole segments.
    bool loadIndex();
    bool writeLocalPlaylist();
    const std::string& indexPath() const { return indexPath_; }
    const std::string& playUrl() const { return playUrl_; }

  private:
    struct Fetch;
    friend struct Fetch;

    void requestPlaylist();
    void onPlaylist(HttpClient* client);
    void onSegmentData(Fetch& fetch);
    void onSegmentComplete(Fetch& fetch);
    void fillSlots();
    void stopTransfers();
    void fail(int code, const std::string& details);
    void complete();
    int64_t completedBytes() const;

    HttpManager& manager_;
    json::Value params_;
    std::string url_;
    std::string taskId_;
    std::string name_;
    std::string fileName_;
    std::string dataDirectory_;
    std::string itemDirectory_;
    std::string indexPath_;
    std::string playlistPath_;
    std::string playUrl_;
    int state_ = kStatePending;
    int order_ = 0;
    int errorCode_ = 0;
    std::string errorDetails_;
    bool keepFiles_ = true;
    bool restored_ = false;
    bool indexReady_ = false;
    bool opened_ = false;
    int64_t createTime_ = 0;
    int64_t finishedTime_ = 0;
    int64_t size_ = 0;
    int64_t receivedBytes_ = 0;
    int64_t downloadRate_ = 0;
    core::tarnel::MetaData meta_;
    FileBucket bucket_;
    std::shared_ptr<HttpClient> playlistClient_;
    std::vector<std::unique_ptr<Fetch>> fetches_;
    std::vector<int> failures_;
    size_t cursor_ = 0;
};

}  // namespace logic::download
