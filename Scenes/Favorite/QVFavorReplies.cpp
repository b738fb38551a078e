/*
 * Turns favourites replies into list items and derives what a list row shows and sorts by. Two
 * readers build items: favorListPage makes a page with status and count, while favoriteListPage
 * goes through favorItemFromListEntry, which also reads category name, episodes and completion.
 * They differ in how strictly they read the creation time, so a change to one does not carry over
 * to the other. Both keep the day as "yyyy-MM-dd" text, which QVFavorRow later parses back into a
 * timestamp.
 */
#include "Scenes/Favorite/QVFavorReplies.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "App/API/Models/QVCollectionlistRequest_Item.h"
#include "App/API/Models/QVFavoriteListResponse.h"
#include "App/API/QVMapper.h"
#include "platform/foundation/DateFormatter.h"

namespace {

// The range is checked before the cast, so no value outside 1 to 6 becomes an enumerator: an
// absent kind gives 2, while 0 or 7 gives Album.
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
        // A null entry is dropped without failing the page, so the page may hold fewer items than
        // the reply listed.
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
            // The whole text must be one integer. "1700000000000" becomes 1700000000 seconds,
            // which is 2023-11-14 in UTC and 2023-11-15 with an offset of 28800. An empty text,
            // trailing characters or an overflow leave the date as it was constructed.
            if (ec == std::errc() && end == text.data() + text.size()) {
                item.date = days.stringFromDate(static_cast<double>(millis) / 1000);
            }
        }
        // Completion is not read from the entry here; favorItemFromListEntry takes it from is_end.
        item.isFinished = 1;
        page.items.push_back(std::move(item));
    }
    return page;
}

std::optional<QVCollectionIDResponse> favorAlbumIds(const std::string& replyText) {
    auto reply = QVMapper<QVCollectionIDResponse>::fromJSONString(replyText);
    if (!reply || reply->status != "200") {
        return std::nullopt;
    }
    // A list may hold hundreds of thousands of ids: they are handed on, not copied.
    return std::move(*reply);
}

QVFavorItem favorItemFromListEntry(const QVFavoriteListResponse_FavoriteItem& entry,
                                   std::optional<int> timeZoneOffset) {
    QVFavorItem item;
    item.favorId = entry.id.value_or("");
    item.categoryId = entry.category_id.value_or(1);
    item.categoryName = entry.category_name.value_or("");
    item.contentType = favorKind(entry.content_type);
    item.title = entry.title.value_or("");
    item.image = entry.image.value_or("");
    item.source = entry.source.value_or("");
    item.pageUrl = entry.pageUrl.value_or("");
    item.vid = entry.vid.value_or("");
    item.latestEpisodeTitle = entry.episo_latest.value_or("");
    item.numEpisodes = 1;
    // An absent count means one episode, but a count that is present and not wholly a number means
    // 0: "12" gives 12, "12集" gives 0.
    if (entry.episo_num) {
        const auto& text = *entry.episo_num;
        std::int64_t count = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
        item.numEpisodes = ec == std::errc() && end == text.data() + text.size() ? count : 0;
    }
    if (entry.create_time) {
        // A text that does not begin with a number reads as 0.
        const double millis = std::strtod(entry.create_time->c_str(), nullptr);
        DateFormatter days("yyyy-MM-dd");
        days.setTimeZoneOffset(timeZoneOffset);
        // Only a time within the calendar's years makes a day; any other leaves the day unknown.
        constexpr double kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC
        // strtod also accepts "inf" and "nan" and very large numbers, so the value is tested
        // before it reaches the formatter. "1e30" milliseconds is 1e27 seconds and leaves the date
        // unset.
        if (std::isfinite(millis) && std::fabs(millis / 1000) <= kLastSecond) {
            item.date = days.stringFromDate(millis / 1000);
        }
    }
    item.isFinished = entry.is_end.value_or(0);
    return item;
}

std::optional<std::optional<std::vector<QVFavorItem>>> favoriteListPage(const std::string& replyText,
                                                                        std::optional<int> timeZoneOffset) {
    auto reply = QVMapper<QVFavoriteListResponse>::fromJSONString(replyText);
    if (!reply) {
        return std::nullopt;
    }
    if (!reply->items) {
        // The inner optional is spelled out on purpose: this returns a present result holding no
        // list, whereas std::nullopt would report an unreadable reply.
        return std::optional<std::vector<QVFavorItem>>();
    }
    std::vector<QVFavorItem> items;
    for (const auto& entry : *reply->items) {
        if (entry) {
            items.push_back(favorItemFromListEntry(*entry, timeZoneOffset));
        }
    }
    return std::optional<std::vector<QVFavorItem>>(std::move(items));
}

double favorNowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The kind is part of the identity, so a video and an album sharing an id stay apart: id "abc" of
// kind 2 gives "abc_2".
std::string favorItemId(const QVFavorItem& record) {
    return record.favorId + "_" + std::to_string(static_cast<std::int64_t>(record.contentType));
}

double QVFavorRow::itemTimestamp() const {
    DateFormatter days("yyyy-MM-dd");
    // No offset is set, so the day is read in the formatter's default zone. For a record without a
    // readable date the result moves with the clock from call to call.
    return days.dateFromString(record.date).value_or(favorNowSeconds());
}

std::string QVFavorRow::itemId() const {
    return favorItemId(record);
}

std::optional<std::string> QVFavorRow::itemLeftText() const {
    if (record.contentType != QVFeedItemContentType::Album) {
        return std::nullopt;
    }
    const char* unit = nullptr;
    if (record.categoryId == 1 || record.categoryId == 3) {
        unit = "集";
    } else if (record.categoryId == 4 || record.categoryId == 16) {
        unit = "期";
    } else {
        return std::string();
    }
    // Only the exact value 1 counts as complete. An album of category 4 with isFinished 0 and
    // latest episode "20" reads "更新至20期"; with isFinished 1 and 12 episodes it reads "共12期（已完结）".
    if (record.isFinished == 1) {
        return "共" + std::to_string(record.numEpisodes) + unit + "（已完结）";
    }
    return "更新至" + record.latestEpisodeTitle + unit;
}
