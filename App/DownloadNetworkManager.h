#pragma once
// The downloads' network settings and their background URL session. Whether downloads may use the cellular
// network lives in memory only (false at each start); the one session follows it: it is made on first use
// with the setting of that moment and made again when the setting changes. Main thread only.

#include <functional>
#include <memory>
#include <vector>

class URLSession;

class DownLoadConfig {
  public:
    static DownLoadConfig& defaultConfig();

    bool allowDownload3G() const { return allowDownload3G_; }
    // Tells every observer of a change, in the order they came.
    void setAllowDownload3G(bool allow);
    void observeAllowDownload3G(std::function<void(bool allow)> observer);

  private:
    bool allowDownload3G_ = false;
    std::vector<std::function<void(bool)>> observers_;
};

class DownloadNetworkManager {
  public:
    static constexpr const char* kSessionIdentifier = "com.ex.tovik.bg";

    static DownloadNetworkManager& shared();
    // The session of the downloads, made on first use.
    std::shared_ptr<URLSession> backgroundManager();

  private:
    DownloadNetworkManager();

    std::shared_ptr<URLSession> session_;
};
