#include "App/View/ImageLoader.h"

#include <mutex>

#include "platform/foundation/URL.h"
#include "platform/net/URLSession.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/draw/ImageDecoding.h"

std::shared_ptr<ImageLoader> ImageLoader::sharedLoader() {
    static std::once_flag once;
    static std::shared_ptr<ImageLoader> shared;
    std::call_once(once, [] { shared = std::make_shared<ImageLoader>(); });
    return shared;
}

void ImageLoader::imageForUrl(const std::string& url, Completion completion) {
    // Pictures are read off the main queue, whose answers still come in the order asked.
    auto decodeAndDeliver = [completion](std::string bytes, const std::string& address) {
        imageWithDataInBackground(std::move(bytes), [completion, address](UIImagePtr image) {
            if (completion) {
                completion(image, address);
            }
        });
    };
    if (auto bytes = cache.objectForKey(url)) {
        decodeAndDeliver(*bytes, url);
        return;
    }
    auto address = URL::URLWithString(url);
    if (!address) {
        // No bytes read as no picture, answered behind the pictures still being read.
        decodeAndDeliver(std::string(), url);
        return;
    }
    auto task = URLSession::sharedSession()->dataTaskWithURL(
        *address,
        [self = shared_from_this(), url, completion, decodeAndDeliver](
            const std::string& body, std::shared_ptr<HTTPURLResponse>, std::shared_ptr<Error> error) {
            if (error) {
                if (completion) {
                    completion(nullptr, url);
                }
                return;
            }
            self->cache.setObject(body, url);
            decodeAndDeliver(body, url);
        });
    task->resume();
}
