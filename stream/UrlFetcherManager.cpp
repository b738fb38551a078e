#include "stream/UrlFetcherManager.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "stream/OrvuStreamFetcher.h"
#include "stream/QVBaseStreamFetcher.h"

void UrlFetcherManager::setUrlFetcherArray(std::vector<std::shared_ptr<UrlFetcherProtocol>> fetchers) {
    urlFetcherArray_ = std::move(fetchers);
    std::weak_ptr<UrlFetcherManager> weakSelf = weak_from_this();
    for (const auto& fetcher : urlFetcherArray_) {
        _addByOnePriorities(fetcher->possiblePriorities());
        std::weak_ptr<UrlFetcherProtocol> weakFetcher = fetcher;
        fetcher->startFetch(
            [weakSelf, weakFetcher](const std::optional<std::vector<UrlFetcherItemPtr>>& items,
                                    std::shared_ptr<Error>) {
                RunLoop::main().post([weakSelf, weakFetcher, items] {
                    auto self = weakSelf.lock();
                    auto fetcher = weakFetcher.lock();
                    if (self && fetcher) {
                        self->fetcherAnswered(fetcher, items);
                    }
                });
            });
    }
}

void UrlFetcherManager::fetcherAnswered(const std::shared_ptr<UrlFetcherProtocol>& fetcher,
                                        const std::optional<std::vector<UrlFetcherItemPtr>>& items) {
    _minusByOnePriorities(fetcher->possiblePriorities());
    if (items) {
        for (const auto& item : *items) {
            if (item) {
                urlFetcherItemArray.push_back(item);
            }
        }
    }
    _triggerCallback();
}

void UrlFetcherManager::nextUrlFetcherItem(NextBlock block) {
    getNextBlock_ = std::move(block);
    _triggerCallback();
}

void UrlFetcherManager::cancelOngoingFetcher() {
    for (const auto& fetcher : urlFetcherArray_) {
        fetcher->cancelFetch();
    }
    getNextBlock_ = nullptr;
    for (auto& entry : priorityWithAsyncCountItemArray) {
        entry.asyncCount = 0;
    }
}

bool UrlFetcherManager::hasStream() const {
    return std::any_of(urlFetcherArray_.begin(), urlFetcherArray_.end(), [](const auto& fetcher) {
        auto* older = dynamic_cast<const QVBaseStreamFetcher*>(fetcher.get());
        return older && older->hasStream;
    });
}

void UrlFetcherManager::_addByOnePriorities(const std::vector<std::int32_t>& priorities) {
    for (auto priority : priorities) {
        auto found =
            std::find_if(priorityWithAsyncCountItemArray.begin(), priorityWithAsyncCountItemArray.end(),
                         [priority](const auto& entry) { return entry.priority == priority; });
        if (found != priorityWithAsyncCountItemArray.end()) {
            ++found->asyncCount;
        } else {
            priorityWithAsyncCountItemArray.push_back({priority, 1});
        }
    }
}

void UrlFetcherManager::_minusByOnePriorities(const std::vector<std::int32_t>& priorities) {
    for (auto priority : priorities) {
        auto found =
            std::find_if(priorityWithAsyncCountItemArray.begin(), priorityWithAsyncCountItemArray.end(),
                         [priority](const auto& entry) { return entry.priority == priority; });
        if (found != priorityWithAsyncCountItemArray.end()) {
            --found->asyncCount;
        }
    }
}

std::vector<std::int32_t> UrlFetcherManager::_allPriorities() const {
    std::vector<std::int32_t> out;
    for (const auto& entry : priorityWithAsyncCountItemArray) {
        out.push_back(entry.priority);
    }
    return out;
}

bool UrlFetcherManager::_isAllAsyncDoneForPriorityEqualOrHigherThanPriority(std::int32_t priority) const {
    return std::none_of(
        priorityWithAsyncCountItemArray.begin(), priorityWithAsyncCountItemArray.end(),
        [priority](const auto& entry) { return entry.priority <= priority && entry.asyncCount > 0; });
}

bool UrlFetcherManager::_isAllAsyncDoneForPriorityHigherThanPriority(std::int32_t priority) const {
    return std::none_of(
        priorityWithAsyncCountItemArray.begin(), priorityWithAsyncCountItemArray.end(),
        [priority](const auto& entry) { return entry.priority < priority && entry.asyncCount > 0; });
}

bool UrlFetcherManager::_hasNotStartItemForPriority(std::int32_t priority) const {
    return std::any_of(urlFetcherItemArray.begin(), urlFetcherItemArray.end(), [priority](const auto& item) {
        return item->priority == priority && item->state == 0;
    });
}

bool UrlFetcherManager::_isAllFinishedForPriority(std::int32_t priority) const {
    return _isAllAsyncDoneForPriorityEqualOrHigherThanPriority(priority) &&
           !_hasNotStartItemForPriority(priority);
}

void UrlFetcherManager::_triggerCallback() {
    bool allFinished =
        std::all_of(priorityWithAsyncCountItemArray.begin(), priorityWithAsyncCountItemArray.end(),
                    [this](const auto& entry) { return _isAllFinishedForPriority(entry.priority); });
    if (allFinished) {
        if (auto block = std::move(getNextBlock_)) {
            getNextBlock_ = nullptr;
            block(nullptr, true);
        }
        return;
    }
    auto sorted = urlFetcherItemArray;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->priority < b->priority; });
    for (const auto& item : sorted) {
        if (!_isAllAsyncDoneForPriorityHigherThanPriority(item->priority)) {
            return;
        }
        if (item->state != 0) {
            continue;
        }
        // The block may ask for the next candidate itself; what it stores then stays pending.
        if (auto block = std::move(getNextBlock_)) {
            getNextBlock_ = nullptr;
            block(item, false);
        }
        return;
    }
}

namespace {

// Turns the maker's platform fetcher into a candidate source: every address of every level, ranked by
// the place of its level in the preferred order, in the level's own order within it.
class OrvuCandidateFetcher : public UrlFetcherProtocol {
  public:
    OrvuCandidateFetcher(const std::string& vid, StreamType type)
        : vid_(vid), fetcher_(std::make_shared<OrvuStreamFetcher>(vid, type)) {}

    std::vector<std::int32_t> possiblePriorities() const override { return {0, 1, 2, 3, 4}; }

    void startFetch(Callback callback) override {
        std::weak_ptr<OrvuStreamFetcher> weakFetcher = fetcher_;
        auto vid = vid_;
        fetcher_->startFetch([weakFetcher, vid, callback](std::shared_ptr<Error> error) {
            auto fetcher = weakFetcher.lock();
            if (error || !fetcher || !fetcher->resolutionItems) {
                callback(std::nullopt, error);
                return;
            }
            auto order = preferredResolutionLevels();
            std::vector<UrlFetcherItemPtr> candidates;
            for (const auto& resolution : *fetcher->resolutionItems) {
                auto rank = std::find(order.begin(), order.end(), resolution->resolution) - order.begin();
                int n = 0;
                for (const auto& url : resolution->urlList) {
                    auto item = std::make_shared<UrlFetcherItem>();
                    item->uid = vid + "-" + std::to_string(qv_resolution::index(resolution->resolution)) +
                                "-" + std::to_string(n++);
                    item->url = url;
                    item->priority = static_cast<std::int32_t>(rank);
                    item->vtype = std::to_string(qv_resolution::rawValue(resolution->resolution));
                    candidates.push_back(item);
                }
            }
            callback(candidates, nullptr);
        });
    }

    void cancelFetch() override { fetcher_->cancelFetch(); }

  private:
    std::string vid_;
    std::shared_ptr<OrvuStreamFetcher> fetcher_;
};

}  // namespace

std::shared_ptr<PlayerOrvuStreamFetcherManager> PlayerOrvuStreamFetcherManager::create(const std::string& vid,
                                                                                       StreamType type) {
    auto manager = std::make_shared<PlayerOrvuStreamFetcherManager>();
    manager->setUrlFetcherArray({std::make_shared<OrvuCandidateFetcher>(vid, type)});
    return manager;
}
