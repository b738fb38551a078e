#include "Scenes/RankDetail/QVRankRequest.h"

#include <charconv>
#include <map>
#include <tuple>

#include "App/API/Models/QVRankRequest_Item.h"
#include "App/API/QVMapper.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr const char* kRankBigBadge = "2-3 排行榜大图项Rectangle";
constexpr const char* kRankSmallBadge = "2-4 排行榜小图项Rectangle";
constexpr const char* kRankDarkBadge = "2-4 排行榜小图项hei_Rectangle";

// A decimal integer with an optional sign, nothing else.
std::optional<long long> rankNumber(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
    }
    long long value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || begin == end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

QVRankRequest::QVRankRequest() {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    urlHeader = (hosts ? hosts->back : std::string()) + "/tovik/ranklist";
}

std::shared_ptr<QVRankRankList> QVRankRequest::modelFromReply(const std::optional<std::string>& text) {
    if (!text) {
        return nullptr;
    }
    auto reply = QVMapper<QVRankRequest_Item>::fromJSONString(*text);
    if (!reply) {
        return nullptr;
    }
    auto list = std::make_shared<QVRankRankList>();
    for (const auto& entry : reply->items.value_or(decltype(reply->items)::value_type{})) {
        if (!entry) {
            continue;
        }
        auto rank = std::make_shared<QVRankRankModel>();
        rank->title = entry->title.value_or("");
        rank->playCount = entry->play_count.value_or("");
        rank->rid = entry->rid.value_or("");
        rank->image = entry->poster.value_or("");
        rank->label = entry->label.value_or("");
        rank->items = entry->items.value_or(std::vector<std::string>{});
        list->push_back(std::move(rank));
    }
    return list;
}

std::any QVRankRequest::responseToModel(const std::optional<std::string>& text) {
    auto list = modelFromReply(text);
    return list ? std::any(list) : std::any();
}

std::string QVRankUtils::getRankImgPath(const std::string& rank) {
    auto number = rankNumber(rank);
    if (!number) {
        return kRankSmallBadge;
    }
    if (*number == 1) {
        return kRankBigBadge;
    }
    return *number < 4 ? kRankSmallBadge : kRankDarkBadge;
}

CGRect QVRankUtils::rankTextRect(const std::string& rank) {
    return rank == "1" ? CGRect{0, 0, 30, 20} : CGRect{2, 3.5, 30, 20};
}

UIImagePtr QVRankUtils::rankImageWithRank(const std::string& rank, double fontSize) {
    static std::map<std::tuple<std::string, double, double>, UIImagePtr> drawn;
    double scale = UIScreen::mainScreen().scale();
    auto key = std::make_tuple(rank, fontSize, scale);
    if (auto found = drawn.find(key); found != drawn.end()) {
        return found->second;
    }
    auto background = imageWithName(getRankImgPath(rank));
    UIGraphicsBeginImageContextWithOptions(CGSize{38, 24}, false, scale);
    UIImagePtr badge;
    if (auto* context = UIGraphicsGetCurrentContext()) {
        if (background) {
            context->drawImage(*background, CGRect{0, 0, 38, 24});
        }
        context->drawText(rank, rankTextRect(rank));
        badge = UIGraphicsGetImageFromCurrentImageContext();
    }
    UIGraphicsEndImageContext();
    drawn[key] = badge;
    return badge;
}
