#pragma once
// Runs several URL fetchers at once and hands their candidate addresses to a caller one at a time, best
// (smallest) priority first: a candidate goes out only when no fetcher that could still deliver a better
// one is outstanding, and the caller hears the end once every announced priority is finished. Everything
// runs on the main loop; fetcher answers are moved there before they touch the lists.
//
// Make it with std::make_shared; fetcher answers hold it weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "stream/QVResolution.h"

class Error;

// One candidate address. The caller sets `state` (1) when it takes one; the scheduler never changes it.
struct UrlFetcherItem {
    std::string uid;
    URL url;
    std::uint64_t state = 0;
    std::int32_t priority = 0;
    std::string vtype;
};
using UrlFetcherItemPtr = std::shared_ptr<UrlFetcherItem>;

// One priority and how many started fetchers that announced it have not answered yet.
struct PriorityWithAsyncCountItem {
    std::int32_t priority = 0;
    std::int32_t asyncCount = 0;
};

// What the scheduler asks of a fetcher: its priorities (the same answer every time), one start whose
// callback runs exactly once on any thread with the candidates found (empty or none for nothing), a stop.
class UrlFetcherProtocol {
  public:
    using Callback = std::function<void(const std::optional<std::vector<UrlFetcherItemPtr>>& items,
                                        std::shared_ptr<Error> error)>;
    virtual ~UrlFetcherProtocol() = default;
    virtual std::vector<std::int32_t> possiblePriorities() const = 0;
    virtual void startFetch(Callback callback) = 0;
    virtual void cancelFetch() = 0;
};

class UrlFetcherManager : public std::enable_shared_from_this<UrlFetcherManager> {
  public:
    // (candidate or none, end flag).
    using NextBlock = std::function<void(const UrlFetcherItemPtr& item, bool end)>;

    UrlFetcherManager() = default;
    virtual ~UrlFetcherManager() = default;

    // Keeps the fetchers, counts each one's priorities as outstanding and starts it. Call once.
    void setUrlFetcherArray(std::vector<std::shared_ptr<UrlFetcherProtocol>> fetchers);
    // Replaces any pending request and answers it as soon as a candidate or the end is known.
    void nextUrlFetcherItem(NextBlock block);
    // Stops every fetcher, drops the pending request unanswered and clears the counts.
    void cancelOngoingFetcher();
    // Whether one of the fetchers is an older stream fetcher that has a stream.
    bool hasStream() const;

    const std::vector<std::shared_ptr<UrlFetcherProtocol>>& urlFetcherArray() const {
        return urlFetcherArray_;
    }
    std::vector<PriorityWithAsyncCountItem> priorityWithAsyncCountItemArray;
    std::vector<UrlFetcherItemPtr> urlFetcherItemArray;

    // Steps of the hand-out rule.
    void _addByOnePriorities(const std::vector<std::int32_t>& priorities);
    void _minusByOnePriorities(const std::vector<std::int32_t>& priorities);
    std::vector<std::int32_t> _allPriorities() const;
    bool _isAllAsyncDoneForPriorityEqualOrHigherThanPriority(std::int32_t priority) const;
    bool _isAllAsyncDoneForPriorityHigherThanPriority(std::int32_t priority) const;
    bool _hasNotStartItemForPriority(std::int32_t priority) const;
    bool _isAllFinishedForPriority(std::int32_t priority) const;
    void _triggerCallback();

  private:
    void fetcherAnswered(const std::shared_ptr<UrlFetcherProtocol>& fetcher,
                         const std::optional<std::vector<UrlFetcherItemPtr>>& items);

    std::vector<std::shared_ptr<UrlFetcherProtocol>> urlFetcherArray_;
    NextBlock getNextBlock_;
};

// Live replay's scheduler: one fetcher of the maker's platform for a video, its resolution items turned
// into candidates ranked by the preferred level order (priority = the level's place in that order).
class PlayerOrvuStreamFetcherManager : public UrlFetcherManager {
  public:
    static std::shared_ptr<PlayerOrvuStreamFetcherManager> create(const std::string& vid, StreamType type);
};
