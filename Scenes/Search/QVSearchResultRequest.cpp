/*
 * Turns server replies into the rows that the result list shows. A search reply passes through
 * responseToModel, which rejects unusable text and fills absent fields with defaults;
 * recommendation rows are copied from an already parsed feed. Both ways give the same item type,
 * so the cells need not know the source beyond the hasResult flag.
 */
#include "Scenes/Search/QVSearchResultRequest.h"

#include <cstdio>

#include "App/API/Models/QVFeedResponse.h"
#include "App/API/Models/QVSearchResultRequest_Item.h"
#include "App/API/QVMapper.h"

namespace {

// A status text counts when it is a whole decimal number, leading zeros allowed ("0200" reads 200).
bool searchStatusReads200(const std::string& status) {
    long long value = 0;
    char tail = 0;
    // The extra character detects trailing text: "200" converts one value and passes, "200x"
    // converts two and fails, and an empty text converts none.
    return std::sscanf(status.c_str(), "%lld%c", &value, &tail) == 1 && value == 200;
}

}  // namespace

QVSearchResultRequest::QVSearchResultRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->search : std::string()) + "/tovik/search";
}

// An empty result means there is no usable reply. Otherwise the result holds a shared pointer to
// QVSearchResultModel, and a cast must name exactly that type.
std::any QVSearchResultRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto reply = QVMapper<QVSearchResultRequest_Item>::fromJSONString(*text);
    // A reply without a status is accepted; only one that is present and does not read as 200 is
    // refused.
    if (!reply || (reply->status && !searchStatusReads200(*reply->status))) {
        return {};
    }
    auto model = std::make_shared<QVSearchResultModel>();
    model->status = reply->status.value_or("");
    model->correctFlag = reply->correct_flag.value_or("");
    model->correctWord = reply->correct_word.value_or("");
    model->searchWord = reply->search_word.value_or("");
    model->illegalFlag = reply->illegal_flag.value_or(0);
    model->reid = reply->reid.value_or("");
    if (reply->bucket) {
        model->bucket = std::to_string(*reply->bucket);
    }
    // A reply without items still gives a model, with no rows, which keeps "nothing found"
    // distinct from a failed request.
    for (const auto& found : reply->items.value_or(decltype(reply->items)::value_type{})) {
        auto item = std::make_shared<QVSearchResultItem>();
        item->id = found->id.value_or("");
        item->title = found->title.value_or("");
        item->playCount = found->play_count.value_or("");
        item->categoryId = found->category_id.value_or(0);
        // The default of 1 lies in the range 1 to 6 that a cell agrees to open.
        item->contentType = found->content_type.value_or(1);
        item->categoryName = found->category_name.value_or("");
        item->image = found->image.value_or("");
        item->source = found->source.value_or("");
        for (const auto& video : found->videos.value_or(decltype(found->videos)::value_type{})) {
            item->videos.push_back(std::make_shared<QVSearchResultItemVideos>(QVSearchResultItemVideos{
                video->gvid.value_or(""), video->title.value_or(""), video->url.value_or("")}));
        }
        model->items.push_back(std::move(item));
    }
    return model;
}

// Skips null entries, so there may be fewer rows than feed items. contentType, index and hasResult
// keep their defaults, which makes a row openable and its tap a page click.
std::vector<std::shared_ptr<QVSearchResultItem>> searchItemsFromFeed(const QVFeedResponse& feed) {
    std::vector<std::shared_ptr<QVSearchResultItem>> rows;
    for (const auto& found : feed.items) {
        if (!found) {
            continue;
        }
        auto item = std::make_shared<QVSearchResultItem>();
        item->id = found->id;
        item->title = found->title;
        item->playCount = found->playCount;
        item->image = found->image;
        item->categoryId = found->categoryId;
        item->categoryName = found->categoryName;
        item->source = found->source;
        for (const auto& video : found->videos) {
            // Dropping null videos makes the first one kept the one that a tap opens.
            if (video) {
                item->videos.push_back(std::make_shared<QVSearchResultItemVideos>(
                    QVSearchResultItemVideos{video->id, video->title, video->url}));
            }
        }
        rows.push_back(std::move(item));
    }
    return rows;
}
