#include "Scenes/Favorite/QVFavorReplies.h"

#include <charconv>

#include "App/API/Models/QVCollectionlistRequest_Item.h"
#include "App/API/QVMapper.h"
#include "platform/foundation/DateFormatter.h"

namespace {

QVFeedItemContentType favorKind(std::optional<std::int64_t> raw) {
    const auto value = raw.value_or(2);
    if (value < 1 || value > 6) {
        return QVFeedItemContentType::Album;
    }
    return static_cast<QVFeedItemContentType>(value);
}

}  // namespace

std::optional<QVFavorItemModel> favorListPage(const std::string& replyText,
                                              std::optional<int> timeZoneOffset) {
    auto reply = QVMapper<QVCollectionlistRequest_Item>::fromJSONString(replyText);
    if (!reply) {
        return std::nullopt;
    }
    DateFormatter days("yyyy-MM-dd");
    days.setTimeZoneOffset(timeZoneOffset);
    QVFavorItemModel page;
    page.status = reply->status.value_or("");
    page.data_count = reply->data_count.value_or(0);
    for (const auto& entry :
         reply->items.value_or(std::vector<std::shared_ptr<QVCollectionlistRequest_Item_Items>>{})) {
        if (!entry) {
            continue;
        }
        QVFavorItem item;
        item.favorId = entry->id.value_or("");
        item.categoryId = entry->category_id.value_or(1);
        item.contentType = favorKind(entry->content_type);
        item.title = entry->title.value_or("");
        item.image = entry->image.value_or("");
        item.source = entry->source.value_or("");
        item.pageUrl = entry->pageUrl.value_or("");
        item.vid = entry->vid.value_or("");
        if (entry->create_time) {
            const auto& text = *entry->create_time;
            std::int64_t millis = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), millis);
            if (ec == std::errc() && end == text.data() + text.size()) {
                item.date = days.stringFromDate(static_cast<double>(millis) / 1000);
            }
        }
        item.isFinished = true;
        page.items.push_back(std::move(item));
    }
    return page;
}

std::optional<QVCollectionIDResponse> favorAlbumIds(const std::string& replyText) {
    auto reply = QVMapper<QVCollectionIDResponse>::fromJSONString(replyText);
    if (!reply || reply->status != "200") {
        return std::nullopt;
    }
    return *reply;
}
