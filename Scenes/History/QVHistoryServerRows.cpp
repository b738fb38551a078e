/*
 * Reads a reply of the history list into records, dropping rows it cannot use. historyServerPage
 * parses the reply within the row limit and passes each row to historyFromServerRow, which needs a
 * video id and a known content type and gives most other fields a default when they are missing or
 * of the wrong type. The two small readers at the top do that checking, so one malformed field
 * does not cost the whole row.
 */
#include "Scenes/History/QVHistoryServerRows.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "App/API/QVDateTransform.h"
#include "App/API/QVMapper.h"
#include "platform/foundation/JSONSerialization.h"

namespace {

std::string historyRowText(const nlohmann::json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A whole number given as a JSON number or as decimal text; none otherwise.
std::optional<std::int64_t> historyRowNumber(const nlohmann::json& row, const char* key) {
    auto found = row.find(key);
    if (found == row.end()) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    if (found->is_string()) {
        const auto& digits = found->get_ref<const std::string&>();
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole text must be digits after an optional minus: "12" gives 12, while "12a" stops
        // early and gives none. Empty text or a value beyond 64 bits sets ec.
        if (ec == std::errc() && end == digits.data() + digits.size()) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<QVHistoryItem> historyFromServerRow(const nlohmann::json& row) {
    if (!row.is_object()) {
        return nullptr;
    }
    auto vid = historyRowText(row, "gvid");
    auto type = historyRowNumber(row, "content_type");
    if (vid.empty() || !type || (*type != 1 && *type != 2)) {
        return nullptr;
    }
    // The mapper builds the record from an object without keys, so fields not assigned below, such
    // as playEpisode, keep what it leaves there.
    auto record = QVMapper<QVHistoryItem>::fromJSONString("{}");
    record->image = historyRowText(row, "image");
    auto finished = row.find("is_end");
    record->isFinished = finished != row.end() && finished->is_boolean() && finished->get<bool>();
    record->duration = historyRowNumber(row, "duration").value_or(0);
    record->playTime = static_cast<double>(historyRowNumber(row, "play_time").value_or(0));
    if (auto stamp = row.find("timestamp"); stamp != row.end()) {
        // A time outside the calendar's years names no day to list the record under: it counts as none.
        constexpr double kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC
        auto date = QVDateTransform().transformFromJSON(*stamp);
        if (date && std::isfinite(qvSecondsSince1970(*date)) &&
            std::fabs(qvSecondsSince1970(*date)) <= kLastSecond) {
            record->recordDate = date;
        }
    }
    record->contentType = *type == 1 ? QVHistoryItemContentType::Album : QVHistoryItemContentType::Video;
    record->id = historyRowText(row, "id");
    record->episodeNum = historyRowNumber(row, "episo_latest").value_or(1);
    auto video = std::make_shared<QVPlayableItem>();
    video->id = vid;
    // A stand-alone video carries title and url on the record itself, an album on its episode.
    // historyDisplayTitle reads them from the same places.
    if (record->contentType == QVHistoryItemContentType::Video) {
        record->url = historyRowText(row, "url");
        record->title = historyRowText(row, "title");
    } else {
        video->title = historyRowText(row, "title");
        video->url = historyRowText(row, "url");
    }
    record->videos.push_back(video);
    // A missing category becomes "0", which is still a valid number for historyChannelNumber but
    // not one of the channels that join album and episode titles.
    record->channelId = std::to_string(historyRowNumber(row, "category_id").value_or(0));
    record->label = historyRowText(row, "category_name");
    record->source = historyRowText(row, "source");
    return record;
}

std::optional<QVHistoryServerPage> historyServerPage(const std::string& replyText, std::size_t limit) {
    nlohmann::json reply;
    if (!JSONSerialization::JSONObjectWithDataKeepingFirst(replyText, reply, {"items"}, limit) ||
        !reply.is_object()) {
        return std::nullopt;
    }
    QVHistoryServerPage page;
    if (auto items = reply.find("items"); items != reply.end() && items->is_array()) {
        // Counted before unreadable rows are dropped: with a limit of 50 and 3 bad rows, rows is
        // 50 and records holds 47. Counting records instead would make a full page look like the
        // last. An object without an "items" array gives a page of 0 rows, not none.
        page.rows = items->size();
        for (const auto& row : *items) {
            if (auto record = historyFromServerRow(row)) {
                page.records.push_back(std::move(record));
            }
        }
    }
    return page;
}
