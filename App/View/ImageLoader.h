#pragma once
// Single pictures by address, for the places outside list cells: the bytes of each reply are kept in a
// memory cache by address, so a picture is fetched once while it stays cached.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Cache.h"
#include "platform/uikit/UIImage.h"

class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
  public:
    // The image (null when there is none) and the address that was asked for, unchanged.
    using Completion = std::function<void(UIImagePtr image, const std::string& url)>;

    static std::shared_ptr<ImageLoader> sharedLoader();

    // Address text -> reply bytes as received (whether or not they are a picture). No limits of its own.
    Cache<std::string, std::string> cache;

    // May be called from any thread; the completion always runs on the main run loop, and the bytes are
    // read as a picture on a background queue before it. The loader must be owned by a shared pointer; a
    // fetch in flight keeps it alive.
    void imageForUrl(const std::string& url, Completion completion);
};
