/*
 * Loads an asset's properties by probing its address once per request on a background queue. The
 * requested keys, one status shared by the known ones and the results sit behind mutex_, while
 * cancellation goes through an atomic flag that can be set without the lock.
 */
#include "platform/avfoundation/AVURLAsset.h"

#include <algorithm>
#include <cmath>

#include "platform/avfoundation/MediaReader.h"
#include "platform/foundation/DispatchQueue.h"

namespace {
constexpr const char* kAssetKnownKeys[] = {"duration", "playable"};
}

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const std::string& url) {
    return std::shared_ptr<AVURLAsset>(new AVURLAsset(url));
}

void AVURLAsset::loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys,
                                                 std::function<void()> completion) {
    {
        std::lock_guard lock(mutex_);
        requested_.insert(requested_.end(), keys.begin(), keys.end());
        status_ = AVKeyValueStatus::Loading;
    }
    DispatchQueue::global().async([self = shared_from_this(), completion = std::move(completion)] {
        MediaReader::Probe probe = MediaReader::probe(self->url_, &self->cancelled_);
        {
            std::lock_guard lock(self->mutex_);
            // Checked before the probe's result, so a cancelled load ends Cancelled even if the
            // address did open.
            if (self->cancelled_) {
                self->status_ = AVKeyValueStatus::Cancelled;
            } else if (probe.opened) {
                self->status_ = AVKeyValueStatus::Loaded;
                self->playable_ = probe.playable;
                self->duration_ = std::isnan(probe.duration) ? kCMTimeIndefinite
                                                             : CMTimeMakeWithSeconds(probe.duration, 1000000);
            } else {
                self->status_ = AVKeyValueStatus::Failed;
                self->failure_ = probe.failure;
            }
        }
        // Runs outside the lock: a completion that calls statusOfValueForKey or duration would
        // otherwise lock the same non-recursive mutex again.
        if (completion) {
            completion();
        }
    });
}

AVKeyValueStatus AVURLAsset::statusOfValueForKey(const std::string& key, std::string* failure) const {
    std::lock_guard lock(mutex_);
    if (std::find(requested_.begin(), requested_.end(), key) == requested_.end()) {
        return AVKeyValueStatus::Unknown;
    }
    // An unsupported key such as "tracks" fails here even while the shared status is Loading or
    // Loaded.
    if (std::find(std::begin(kAssetKnownKeys), std::end(kAssetKnownKeys), key) == std::end(kAssetKnownKeys)) {
        if (failure) {
            *failure = "unknown key";
        }
        return AVKeyValueStatus::Failed;
    }
    if (failure && status_ == AVKeyValueStatus::Failed) {
        *failure = failure_;
    }
    return status_;
}

void AVURLAsset::cancelLoading() {
    // Takes no lock. A running probe was given this flag's address, and the status turns Cancelled
    // only once that probe returns.
    cancelled_ = true;
}

CMTime AVURLAsset::duration() const {
    std::lock_guard lock(mutex_);
    return duration_;
}

bool AVURLAsset::isPlayable() const {
    std::lock_guard lock(mutex_);
    return playable_;
}
