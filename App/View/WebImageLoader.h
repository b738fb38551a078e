#pragma once
// The image loader and cache that list cells load their pictures through: downloads by address with a
// limit on how many run at once (the rest wait in the order asked), pictures read on a background queue
// and kept decoded in a memory cache, downloaded bytes kept in a disk folder that answers before the
// network once the memory has lost them (the folder the settings page measures and clears), and loads bound
// to image views (placeholder first, picture when it arrives). Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/Cache.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

class Error;
class URLSessionDataTask;

inline constexpr const char* WebImageErrorDomain = "WebImageErrorDomain";
// The reply arrived but held no picture.
inline constexpr long WebImageErrorNotAnImage = 1;

class WebImageLoader : public std::enable_shared_from_this<WebImageLoader> {
  public:
    // image and error: one of them is set. fromCache: answered from the memory cache without a download.
    using Completion = std::function<void(UIImagePtr image, std::shared_ptr<Error> error, bool fromCache)>;
    // Identifies one load; 0 is never a valid token.
    using Token = std::uint64_t;

    // A loader that does not keep pictures on disk holds them in memory only.
    explicit WebImageLoader(bool keepsOnDisk = false) : keepsOnDisk_(keepsOnDisk) {}
    // The one the app's pages load through; it keeps pictures on disk.
    static std::shared_ptr<WebImageLoader> sharedLoader();
    // Library/Caches/ImageCache of the current sandbox home, or empty for a loader that keeps nothing on
    // disk.
    std::string diskDirectory() const;

    static constexpr std::size_t kDefaultMaxConcurrentDownloads = 6;
    std::size_t maxConcurrentDownloads() const { return maxConcurrent_; }
    // At least 1; raising it starts waiting downloads at once.
    void setMaxConcurrentDownloads(std::size_t count);

    // Address text -> decoded picture.
    Cache<std::string, UIImagePtr> memoryCache;

    // A cached picture answers at once (before this returns); otherwise the download is queued and the
    // completion runs when it ends. Returns 0 when answered from the cache.
    Token loadImageWithURL(const std::string& url, Completion completion);
    // The completion of a cancelled load never runs; a waiting download is dropped, a running one stopped,
    // and the picture of one being read is only cached.
    void cancel(Token token);

    std::size_t runningDownloadCount() const { return running_.size(); }
    std::size_t waitingDownloadCount() const { return waiting_.size(); }

    // Shows `placeholder` now, then the picture of `url` once it is there, unless another load was started
    // for the view in between or the view is gone. An empty or invalid address leaves the placeholder.
    void setImageWithURL(const UIImageViewPtr& view, const std::string& url, UIImagePtr placeholder,
                         std::function<void(UIImagePtr image)> completed = {});
    // Stops the load bound to the view, if any.
    void cancelCurrentImageLoad(const UIImageView* view);

  private:
    struct Load {
        Token token;
        std::string url;
        Completion completion;
        std::shared_ptr<URLSessionDataTask> task;
        // Set once its stored file failed to read as a picture.
        bool skipsDisk = false;
    };
    bool isPending(Token token) const;
    void startWaiting();
    void start(Load load);
    void finish(Token token, const std::string& body, const std::shared_ptr<Error>& error, bool fromDisk);
    void decoded(Token token, const std::string& url, const UIImagePtr& image,
                 const std::shared_ptr<const std::string>& downloaded);
    // Where the bytes of `url` lie in the disk folder; empty without a folder.
    std::string diskPath(const std::string& url) const;

    bool keepsOnDisk_ = false;

    std::size_t maxConcurrent_ = kDefaultMaxConcurrentDownloads;
    Token nextToken_ = 1;
    std::deque<Load> waiting_;
    std::map<Token, Load> running_;
    // Downloaded, their picture being read off the main thread.
    std::map<Token, Load> decoding_;
    std::map<const UIImageView*, Token> viewLoads_;
};
