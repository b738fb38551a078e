/*
 * Derives from a history record the episode it stands for, its identity strings and its display
 * texts. Both identity forms take their video id from historyCurrentVideo, so a change of
 * playEpisode can change a record's identity. historyRowIdParts undoes the escaped row form
 * exactly, while the plain form can only be split into candidates. QVHistoryRow hands these
 * results to the editable list.
 */
#include "Scenes/History/QVHistoryRecord.h"

#include "Scenes/History/QVHistoryRow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The channel id as a decimal integer: an optional sign, then digits only.
std::optional<long long> historyChannelNumber(const std::string& text) {
    std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // An empty text or a lone sign has no digits. Any 18-digit number fits a 64-bit long long, so
    // strtoll below cannot overflow.
    if (start == text.size() || text.size() - start > 18) {
        return std::nullopt;
    }
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

std::shared_ptr<QVPlayableItem> historyCurrentVideo(const QVHistoryItem& item) {
    if (item.videos.empty()) {
        return nullptr;
    }
    const auto count = static_cast<std::int64_t>(item.videos.size());
    // With 3 videos, playEpisode 3 reads index 2, while 0 or 4 falls through to the first video.
    if (item.playEpisode >= 1 && item.playEpisode <= count) {
        return item.videos[static_cast<std::size_t>(item.playEpisode - 1)];
    }
    return item.videos.front();
}

std::string historyVideoId(const QVHistoryItem& item) {
    auto video = historyCurrentVideo(item);
    return video ? video->id : std::string();
}

std::string historyItemId(const QVHistoryItem& item) {
    return historyVideoId(item) + "_" + item.id;
}

std::string historyRowId(const QVHistoryItem& item) {
    std::string rowId;
    // Only the video id is escaped: video "v_2" of album "a_1" gives "v\_2_a_1". The reader takes
    // everything after the first bare "_" whole, so the album id needs no escaping.
    for (char c : historyVideoId(item)) {
        if (c == '\\' || c == '_') {
            rowId += '\\';
        }
        rowId += c;
    }
    return rowId + "_" + item.id;
}

std::pair<std::string, std::string> historyRowIdParts(const std::string& rowId) {
    std::string videoId;
    for (std::size_t i = 0; i < rowId.size(); ++i) {
        // The character after a backslash is taken literally, so "\_" does not end the id. A
        // backslash at the very end is kept as it is.
        if (rowId[i] == '\\' && i + 1 < rowId.size()) {
            videoId += rowId[++i];
        } else if (rowId[i] == '_') {
            return {videoId, rowId.substr(i + 1)};
        } else {
            videoId += rowId[i];
        }
    }
    return {videoId, std::string()};
}

std::vector<std::pair<std::string, std::string>> historyItemIdCandidates(const std::string& itemId) {
    std::vector<std::pair<std::string, std::string>> candidates;
    // "v_2_a" gives ("v", "2_a"), then ("v_2", "a").
    for (auto at = itemId.find('_'); at != std::string::npos; at = itemId.find('_', at + 1)) {
        candidates.emplace_back(itemId.substr(0, at), itemId.substr(at + 1));
    }
    if (candidates.empty()) {
        candidates.emplace_back(itemId, std::string());
    }
    return candidates;
}

std::string historyDisplayTitle(const QVHistoryItem& item) {
    if (item.contentType == QVHistoryItemContentType::Video) {
        return item.title;
    }
    const std::string first =
        item.videos.empty() || !item.videos.front() ? std::string() : item.videos.front()->title;
    auto channel = historyChannelNumber(item.channelId);
    if (channel && (*channel == 4 || *channel == 16)) {
        if (!item.title.empty() && first.compare(0, item.title.size(), item.title) == 0) {
            return first;
        }
        return item.title + " " + first;
    }
    return first;
}

std::string historyProgressCaption(const QVHistoryItem& item) {
    const double watched = std::trunc(item.playTime);
    // Tested before the one-minute limit, so a short clip watched to its end counts as finished.
    // With duration 100, a playTime of 99.6 is cut to 99, within the second allowed. Without the
    // lower bound, an unplayed record of duration 0 would match.
    if (item.duration >= 1 && std::fabs(static_cast<double>(item.duration) - watched) <= 1) {
        return "已看完";
    }
    if (item.playTime > 60.0) {
        char text[96];
        std::snprintf(text, sizeof text, "上次观看到%2.0f分%2.0f秒", std::floor(item.playTime / 60),
                      std::fmod(item.playTime, 60));
        return text;
    }
    return "观看还不足1分钟";
}

double QVHistoryRow::itemTimestamp() const {
    // A record without a date reports 0, the start of 1970.
    return record->recordDate ? qvSecondsSince1970(*record->recordDate) : 0;
}

std::string QVHistoryRow::itemId() const {
    return historyRowId(*record);
}

std::string QVHistoryRow::itemTitle() const {
    return historyDisplayTitle(*record);
}

std::optional<std::string> QVHistoryRow::itemCategory() const {
    return record->label.empty() ? std::nullopt : std::optional<std::string>(record->label);
}

std::optional<std::string> QVHistoryRow::itemLeftText() const {
    return historyProgressCaption(*record);
}

std::optional<std::string> QVHistoryRow::itemImageUrl() const {
    return record->image.empty() ? std::nullopt : std::optional<std::string>(record->image);
}
