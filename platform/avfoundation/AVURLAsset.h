#pragma once
// A media address whose properties ("duration", "playable") are loaded on request: a background thread
// really opens the address with libavformat and inspects its container, then calls the completion on
// that thread, as the phone's framework does (not on the main run loop).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/avfoundation/CMTime.h"

enum class AVKeyValueStatus { Unknown, Loading, Loaded, Failed, Cancelled };

class AVURLAsset : public std::enable_shared_from_this<AVURLAsset> {
  public:
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const std::string& url);

    const std::string& URL() const { return url_; }

    // Loads the keys on a background thread; `completion` runs there once all are decided. The asset is
    // kept alive until then.
    void loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys,
                                         std::function<void()> completion);
    // Unknown for a key never asked for; Failed also for a key the asset does not know. `failure` gets the
    // reason of a failure when given.
    AVKeyValueStatus statusOfValueForKey(const std::string& key, std::string* failure = nullptr) const;
    // Stops a load under way; its keys end Cancelled.
    void cancelLoading();

    // Indefinite until loaded, and for media without an end (live streams).
    CMTime duration() const;
    bool isPlayable() const;

  private:
    explicit AVURLAsset(std::string url) : url_(std::move(url)) {}

    std::string url_;
    mutable std::mutex mutex_;
    std::vector<std::string> requested_;
    AVKeyValueStatus status_ = AVKeyValueStatus::Unknown;
    std::string failure_;
    CMTime duration_ = kCMTimeIndefinite;
    bool playable_ = false;
    std::atomic<bool> cancelled_{false};
};

using AVURLAssetPtr = std::shared_ptr<AVURLAsset>;
