#pragma once
// The application-side client of the engine's own download manager: keeps the download list, refreshed
// from the engine every 2 s on a thread of its own, and sends the engine the download commands through
// its local HTTP API. The list is guarded by a lock: readers get a copy.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class VrnService;

struct VrnDownloadItem {
    std::string apptag_;
    std::string taskid_;
    int64_t state_ = 0;
    std::string stateName_;
    int removedState_ = 0;
    int priority_ = 0;
    int errorCode_ = 0;
    std::string url_;
    std::string filename_;
    std::string filepathTmp_;
    std::string filepath_;
    std::string createTime_;
    float progress_ = 0;
    int64_t finishedSize_ = 0;
    int64_t size_ = 0;
    std::string fileext_;
    int64_t downloadRate_ = 0;
    std::string expireTime_;
    int fileErrorCode_ = 0;
    std::string base64Url_;
    std::string other_;

    // Sets the field named `name` (with or without its trailing "_") from a reply value; false when
    // no field has that name.
    bool setField(const std::string& name, const nlohmann::json& value);
};

class VrnDownloads {
  public:
    VrnDownloads(const std::shared_ptr<VrnService>& service, const std::string& apptag,
                 const std::string& other);
    ~VrnDownloads();
    VrnDownloads(const VrnDownloads&) = delete;
    VrnDownloads& operator=(const VrnDownloads&) = delete;

    void startListener();
    // Cancels the listener; a cancelled client does not listen again.
    void stopListener();
    void readXml();

    bool add(const std::string& url, const std::string& filePath, const std::string& fileDesc,
             const std::string& other);
    bool remove(const VrnDownloadItem& item) { return httpGet(getHttpUrl("delete", item)); }
    bool pause(const VrnDownloadItem& item) { return httpGet(getHttpUrl("pause", item)); }
    bool resume(const VrnDownloadItem& item) { return httpGet(getHttpUrl("resume", item)); }
    bool prefer(const VrnDownloadItem& item) { return httpGet(getHttpUrl("prefer", item)); }
    bool up(const VrnDownloadItem& item) { return httpGet(getHttpUrl("up", item)); }
    bool down(const VrnDownloadItem& item) { return httpGet(getHttpUrl("down", item)); }
    std::string getHttpUrl(const std::string& verb, const VrnDownloadItem& item) const;
    bool httpGet(const std::string& address) const;

    std::vector<VrnDownloadItem> items() const;
    void setItems(std::vector<VrnDownloadItem> items);
    // Replaces the list by the tasks of a "/state/downloads" reply; false (list unchanged) when the
    // reply holds no task list.
    bool applyReply(const std::string& body);

  private:
    void startLoadXml();
    int port() const;

    std::string apptag_;
    std::string other_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<VrnDownloadItem> items_;
    std::thread listener_;
    bool cancelled_ = false;
};
