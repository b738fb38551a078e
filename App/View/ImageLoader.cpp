#include "App/View/ImageLoader.h"

#include <mutex>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLSession.h"
#include "platform/uikit/UIImage.h"

std::shared_ptr<ImageLoader> ImageLoader::sharedLoader() {
    static std::once_flag once;
    static std::shared_ptr<ImageLoader> shared;
    std::call_once(once, [] { shared = std::make_shared<ImageLoader>(); });
    return shared;
}

void ImageLoader::imageForUrl(const std::string& url, Completion completion) {
    auto deliver = [completion](UIImagePtr image, const std::string& address) {
        DispatchQueue::main().async([completion, image, address] {
            if (completion) {
                completion(image, address);
            }
        });
    };
    if (auto bytes = cache.objectForKey(url)) {
        deliver(UIImage::imageWithData(*bytes), url);
        return;
    }
    auto address = URL::URLWithString(url);
    if (!address) {
        deliver(nullptr, url);
        return;
    }
    auto task = URLSession::sharedSession()->dataTaskWithURL(
        *address,
        [self = shared_from_this(), url, completion](
            const std::string& body, std::shared_ptr<HTTPURLResponse>, std::shared_ptr<Error> error) {
            if (error) {
                if (completion) {
                    completion(nullptr, url);
                }
                return;
            }
            self->cache.setObject(body, url);
            if (completion) {
                completion(UIImage::imageWithData(body), url);
            }
        });
    task->resume();
}
