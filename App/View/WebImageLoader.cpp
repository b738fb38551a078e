/*
 * Fetches pictures from memory, then the disk folder, then the network. A load moves through
 * waiting_, running_ and decoding_ and is found there by its token; cancelling removes the entry,
 * and late results that find no entry do not call the completion. Just running_ counts against the
 * limit on concurrent loads. viewLoads_ ties an image view to its current load, so a reused view
 * drops the old one. File reads return to the main queue before touching these lists, which have
 * no lock here.
 */
#include "App/View/WebImageLoader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "platform/crypto/MD5.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLSession.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/draw/ImageDecoding.h"

namespace {

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return body;
}

// Written beside its place and renamed over it, so a reader never meets half a picture.
void writeFileAtomically(const std::string& path, const std::string& body) {
    namespace fs = std::filesystem;
    // The error is not looked at: if the folder cannot be made, opening the file fails and the
    // flush test below catches it.
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        // Flushing brings out late write errors such as a full disk; the file is closed before it
        // is removed.
        if (!out.flush()) {
            out.close();
            fs::remove(partial, error);
            return;
        }
    }
    // Both names are in one folder, so the rename stays on one file system and replaces an older
    // file in a single step.
    fs::rename(partial, path, error);
    if (error) {
        fs::remove(partial, error);
    }
}

}  // namespace

std::shared_ptr<WebImageLoader> WebImageLoader::sharedLoader() {
    static auto shared = std::make_shared<WebImageLoader>(true);
    return shared;
}

std::string WebImageLoader::diskDirectory() const {
    return keepsOnDisk_ ? Sandbox::cachesDirectory() + "/ImageCache" : std::string();
}

std::string WebImageLoader::diskPath(const std::string& url) const {
    // The digest gives a file name of fixed length without slashes, whatever the address holds. An
    // empty path stands for no disk storage.
    return keepsOnDisk_ ? diskDirectory() + "/" + MD5::hex(url) : std::string();
}

void WebImageLoader::setMaxConcurrentDownloads(std::size_t count) {
    // A limit of zero would leave every load waiting for ever. Raising it from 2 to 5 with two
    // running starts up to three more; lowering it stops none.
    maxConcurrent_ = std::max<std::size_t>(count, 1);
    startWaiting();
}

WebImageLoader::Token WebImageLoader::loadImageWithURL(const std::string& url, Completion completion) {
    // On a memory hit the completion runs before this method returns, and no entry is made that
    // could be cancelled.
    if (auto cached = memoryCache.objectForKey(url)) {
        if (completion) {
            completion(*cached, nullptr, true);
        }
        return 0;
    }
    Token token = nextToken_++;
    waiting_.push_back(Load{token, url, std::move(completion), nullptr});
    // The load may start here at once; with an invalid address its completion even runs before the
    // caller has the token.
    startWaiting();
    return token;
}

void WebImageLoader::cancel(Token token) {
    auto queued = std::find_if(waiting_.begin(), waiting_.end(),
                               [token](const Load& load) { return load.token == token; });
    if (queued != waiting_.end()) {
        waiting_.erase(queued);
        // A waiting load holds no slot, so there is nothing to hand on.
        return;
    }
    // Decoding itself goes on; without the entry its result is still cached but reported to
    // nobody. The slot was given up earlier, in finish.
    if (decoding_.erase(token) > 0) {
        return;
    }
    auto found = running_.find(token);
    if (found == running_.end()) {
        return;
    }
    // A load being read from disk has no task; removing its entry is enough for finish to ignore
    // the bytes.
    if (found->second.task) {
        found->second.task->cancel();
    }
    running_.erase(found);
    // Comes after the erase, since the loop counts the entries of running_.
    startWaiting();
}

bool WebImageLoader::isPending(Token token) const {
    return running_.count(token) > 0 || decoding_.count(token) > 0 ||
           std::any_of(waiting_.begin(), waiting_.end(),
                       [token](const Load& load) { return load.token == token; });
}

void WebImageLoader::startWaiting() {
    while (running_.size() < maxConcurrent_ && !waiting_.empty()) {
        // Taken off the queue before it starts, because start can run a completion that adds or
        // cancels loads. The loop's condition is checked afresh each time, as an invalid address
        // takes no slot.
        Load load = std::move(waiting_.front());
        waiting_.pop_front();
        start(std::move(load));
    }
}

void WebImageLoader::start(Load load) {
    Token token = load.token;
    auto address = URL::URLWithString(load.url);
    if (!address) {
        Completion completion = std::move(load.completion);
        if (completion) {
            completion(nullptr, Error::make(URLErrorDomain, URLErrorBadURL), false);
        }
        return;
    }
    std::weak_ptr<WebImageLoader> weak = weak_from_this();
    std::string stored = diskPath(load.url);
    std::error_code missing;
    // The error_code form reports a missing file as false and does not throw.
    if (!load.skipsDisk && !stored.empty() && std::filesystem::is_regular_file(stored, missing)) {
        // Read off the main thread; the load holds its slot meanwhile, as a download would.
        running_.emplace(token, std::move(load));
        DispatchQueue::global().async([weak, token, stored] {
            auto body = readFile(stored);
            DispatchQueue::main().async([weak, token, body] {
                if (auto self = weak.lock()) {
                    // A file that cannot be read is no picture: the load goes on to the network.
                    self->finish(token, body.value_or(std::string()), nullptr, true);
                }
            });
        });
        return;
    }
    load.task = URLSession::sharedSession()->dataTaskWithURL(
        *address, [weak, token](const std::string& body, std::shared_ptr<HTTPURLResponse>,
                                std::shared_ptr<Error> error) {
            if (auto self = weak.lock()) {
                self->finish(token, body, error, false);
            }
        });
    // Kept aside because load is moved away next. The entry must exist before resume, or a quick
    // answer would find no token and be dropped.
    auto task = load.task;
    running_.emplace(token, std::move(load));
    task->resume();
}

void WebImageLoader::finish(Token token, const std::string& body, const std::shared_ptr<Error>& error,
                            bool fromDisk) {
    auto found = running_.find(token);
    // Cancelled while the bytes were on their way.
    if (found == running_.end()) {
        return;
    }
    Load load = std::move(found->second);
    running_.erase(found);
    // The slot is free from here on, so the next download runs while this picture is decoded.
    startWaiting();
    if (error) {
        if (load.completion) {
            load.completion(nullptr, error, false);
        }
        return;
    }
    // The picture is read off the main thread; the load stays cancellable until it is there.
    std::string url = load.url;
    // The move empties load, which is why the address was copied first.
    decoding_.emplace(token, std::move(load));
    std::weak_ptr<WebImageLoader> weak = weak_from_this();
    // Only downloaded bytes go to the disk folder: what came from it is there already.
    auto downloaded = fromDisk || !keepsOnDisk_ ? nullptr : std::make_shared<const std::string>(body);
    imageWithDataInBackground(body, [weak, token, url, downloaded](UIImagePtr image) {
        if (auto self = weak.lock()) {
            self->decoded(token, url, image, downloaded);
        }
    });
}

void WebImageLoader::decoded(Token token, const std::string& url, const UIImagePtr& image,
                             const std::shared_ptr<const std::string>& downloaded) {
    // Kept even when the load was cancelled meanwhile: the download is done, and a reused cell asking
    // again is answered without another.
    if (image) {
        memoryCache.setObject(image, url);
        if (downloaded) {
            // The task carries its own path and shares the bytes, so it does not need the loader
            // to stay alive.
            DispatchQueue::global().async(
                [path = diskPath(url), downloaded] { writeFileAtomically(path, *downloaded); });
        }
    }
    auto found = decoding_.find(token);
    // downloaded is null both for bytes from disk and when disk storage is off; keepsOnDisk_ tells
    // the two apart.
    if (!image && !downloaded && keepsOnDisk_) {
        // A stored file that no longer reads as a picture is dropped and the picture downloaded instead.
        std::error_code ignored;
        std::filesystem::remove(diskPath(url), ignored);
        if (found != decoding_.end()) {
            // Keeps the second try away from the file even if removing it failed, so the load
            // cannot circle between disk and decoding.
            found->second.skipsDisk = true;
            // It has had its turn already, so it goes ahead of the others. The token stays the
            // same and the caller can still cancel it.
            waiting_.push_front(std::move(found->second));
            decoding_.erase(found);
            startWaiting();
        }
        return;
    }
    if (found == decoding_.end()) {
        return;
    }
    Completion completion = std::move(found->second.completion);
    // Erased before the call, so the completion sees the load as no longer pending and may start
    // or cancel others.
    decoding_.erase(found);
    if (completion) {
        completion(image, image ? nullptr : Error::make(WebImageErrorDomain, WebImageErrorNotAnImage), false);
    }
}

void WebImageLoader::setImageWithURL(const UIImageViewPtr& view, const std::string& url,
                                     UIImagePtr placeholder,
                                     std::function<void(UIImagePtr image)> completed) {
    if (!view) {
        return;
    }
    // Comes before everything else, also for an empty address, so an earlier load cannot paint
    // over what is shown now.
    cancelCurrentImageLoad(view.get());
    view->setImage(placeholder);
    if (url.empty()) {
        return;
    }
    std::weak_ptr<UIImageView> weakView = view;
    std::weak_ptr<WebImageLoader> weak = weak_from_this();
    // Serves as a map key and is not dereferenced; the view itself is reached through weakView.
    const UIImageView* key = view.get();
    // The completion needs its own token, which is known when loadImageWithURL returns; this box
    // is shared with the callback and filled in afterwards.
    auto shared = std::make_shared<Token>(0);
    Token token = loadImageWithURL(
        url, [weak, weakView, key, shared, completed](UIImagePtr image, std::shared_ptr<Error>, bool) {
            auto self = weak.lock();
            auto target = weakView.lock();
            if (self) {
                auto bound = self->viewLoads_.find(key);
                // Removes the binding if it still belongs to this load; one made since for a newer
                // load is left alone.
                if (bound != self->viewLoads_.end() && bound->second == *shared) {
                    self->viewLoads_.erase(bound);
                }
            }
            // With the view gone, completed is not called either.
            if (!target) {
                return;
            }
            if (image) {
                target->setImage(image);
            }
            if (completed) {
                // After a failure this receives null and the placeholder stays in the view.
                completed(image);
            }
        });
    *shared = token;
    // After a memory hit or an invalid address the completion has already run, and a binding
    // stored now would never be removed by it.
    if (isPending(token)) {
        viewLoads_[key] = token;
    }
}

void WebImageLoader::cancelCurrentImageLoad(const UIImageView* view) {
    auto found = viewLoads_.find(view);
    if (found == viewLoads_.end()) {
        return;
    }
    // Copied out because erasing the entry invalidates found.
    Token token = found->second;
    viewLoads_.erase(found);
    cancel(token);
}
