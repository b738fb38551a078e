#include "App/DownloadNetworkManager.h"

#include "platform/net/URLSession.h"

DownLoadConfig& DownLoadConfig::defaultConfig() {
    static DownLoadConfig config;
    return config;
}

void DownLoadConfig::setAllowDownload3G(bool allow) {
    if (allow == allowDownload3G_) {
        return;
    }
    allowDownload3G_ = allow;
    // An observer may add another one; it hears the next change.
    auto observers = observers_;
    for (const auto& observer : observers) {
        observer(allow);
    }
}

void DownLoadConfig::observeAllowDownload3G(std::function<void(bool)> observer) {
    if (observer) {
        observers_.push_back(std::move(observer));
    }
}

DownloadNetworkManager::DownloadNetworkManager() {
    // A session's configuration is fixed once made: the next use gets one made with the new setting, while
    // the tasks of the old one run to their end.
    DownLoadConfig::defaultConfig().observeAllowDownload3G([this](bool) { session_.reset(); });
}

DownloadNetworkManager& DownloadNetworkManager::shared() {
    static DownloadNetworkManager manager;
    return manager;
}

std::shared_ptr<URLSession> DownloadNetworkManager::backgroundManager() {
    if (!session_) {
        auto configuration =
            URLSessionConfiguration::backgroundSessionConfigurationWithIdentifier(kSessionIdentifier);
        configuration.allowsCellularAccess = DownLoadConfig::defaultConfig().allowDownload3G();
        session_ = URLSession::sessionWithConfiguration(configuration);
    }
    return session_;
}
