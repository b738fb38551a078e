#pragma once
// The categories of a channel page with their sub-categories (/tovik/filterlist on the "user" host). The
// last reply that maps is kept under "cacheResKey", so the tabs can still be built when the network fails:
// a failed start then reports the cached model first and the error after it. Models are
// std::shared_ptr<FliterListResponse>.

#include "App/API/QVGetBaseRequest.h"

struct FliterListResponse;

class FliterListAPI : public QVGetBaseRequest {
  public:
    static constexpr const char* kCacheKey = "cacheResKey";

    FliterListAPI();

    std::any responseToModel(const std::optional<std::string>& text) override;
    // Sends as startRequest does; the reply is cached and reported as described above.
    void startRequestWithCache(CompletedHandler handler);

  private:
    void handleReply(const std::optional<std::string>& text, const std::shared_ptr<Error>& error);
};

// One page of videos of a sub-category (/tovik/filter on the "user" host); callers pass "pn", "cid" and,
// after the first page, "reid". Models are std::shared_ptr<QVFeedResponse>.
class FliterResultAPI : public QVGetBaseRequest {
  public:
    FliterResultAPI();

    std::any responseToModel(const std::optional<std::string>& text) override;
};
