#include "Scenes/VideoDetail/QVAlbumsVideoRequest.h"

#include <charconv>

#include "App/API/Models/QVAlbumsVideoRequest_Item.h"
#include "App/API/QVMapper.h"
#include "App/API/QVSettings.h"

namespace {

// The whole text as a decimal integer, else 0.
std::int64_t recommendedDecimalOrZero(const std::string& text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    return value;
}

std::shared_ptr<QVAlbumsVideoModel> recommendedAlbumFromReply(const QVAlbumsVideoRequest_Item_Albums& reply) {
    auto album = QVMapper<QVAlbumsVideoModel>::fromObject(nlohmann::json::object());
    album->title = reply.title.value_or("");
    album->albumsId = reply.global_aid.value_or("");
    album->type = reply.type.value_or("");
    album->category = reply.category.value_or("");
    album->subtitle = reply.subtitle.value_or("");
    album->poster = reply.poster.value_or("");
    album->key = reply.key.value_or("");
    album->posterType = reply.posterType.value_or("1");
    album->watchedNumber = reply.watchedNumber.value_or("0");
    album->episoCount = reply.episoCount.value_or(0);
    if (reply.videos) {
        std::int64_t position = 0;
        for (const auto& source : *reply.videos) {
            auto video = QVMapper<QVVideoModel>::fromObject(nlohmann::json::object());
            if (source) {
                video->videoId = source->global_vid.value_or("");
                video->title = source->title.value_or("");
                video->episoIndex =
                    source->episoIndex ? recommendedDecimalOrZero(*source->episoIndex) : position;
            } else {
                video->episoIndex = position;
            }
            album->videos.push_back(std::move(video));
            ++position;
        }
    }
    return album;
}

}  // namespace

QVAlbumsVideoRequest::QVAlbumsVideoRequest() {
    auto host = QVSettings::value(kHostSetting).value_or("127.0.0.1");
    urlHeader = "http://" + host + ":" + std::to_string(kPort) + "/tovik/rec";
}

std::optional<QVAlbumsVideoRequest::Albums> QVAlbumsVideoRequest::albumsFromReply(
    const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    auto reply = QVMapper<QVAlbumsVideoRequest_Item>::fromJSONString(*text);
    if (!reply) {
        return std::nullopt;
    }
    Albums albums;
    if (reply->albums) {
        for (const auto& album : *reply->albums) {
            albums.push_back(album ? recommendedAlbumFromReply(*album) : recommendedAlbumFromReply({}));
        }
    }
    return albums;
}

std::any QVAlbumsVideoRequest::responseToModel(const std::optional<std::string>& text) {
    auto albums = albumsFromReply(text);
    if (!albums) {
        return {};
    }
    return *albums;
}
