#pragma once
// The search request (/tovik/search on the "search" host) and the result model the
// result list and its cells show. The list puts "wd", "pn" and "ps" into dynamicParameters for each page;
// models are std::shared_ptr<QVSearchResultModel>, given only for a JSON object whose status, when present,
// reads as 200. Recommendation rows come from the home feed's reply through searchItemsFromFeed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "App/API/QVGetBaseRequest.h"

struct QVFeedResponse;

struct QVSearchResultItemVideos {
    std::string gvid;
    std::string title;
    std::string url;
};

struct QVSearchResultItem {
    std::string id;
    std::string title;
    std::string playCount;
    std::vector<std::shared_ptr<QVSearchResultItemVideos>> videos;
    std::int64_t categoryId = 0;
    std::int64_t contentType = 1;
    std::string categoryName;
    std::string image;
    std::string source;
    // Row of the item in the list and whether it is a search result (not a recommendation); set by the
    // list when the row is shown.
    std::int64_t index = -1;
    bool hasResult = false;
};

struct QVSearchResultModel {
    std::string status;
    std::string correctFlag;
    std::string correctWord;
    std::string searchWord;
    std::int64_t illegalFlag = 0;
    std::vector<std::shared_ptr<QVSearchResultItem>> items;
    std::string reid;
    std::string bucket;
};

class QVSearchResultRequest : public QVGetBaseRequest {
  public:
    QVSearchResultRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
};

// The rows a recommendation reply gives: one per feed item, as recommendations (not search results).
std::vector<std::shared_ptr<QVSearchResultItem>> searchItemsFromFeed(const QVFeedResponse& feed);
