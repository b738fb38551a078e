/*
 * Turns raw programme data into what the live screens show: a status number into a state, a state
 * into a badge, and a start time into short texts. The badge pictures are loaded separately and
 * passed in, so their order has to match the indexes used in liveStatusStyle.
 */
#include "Scenes/Live/QVLiveDisplay.h"

#include "App/View/UIImage+QV.h"
#include "platform/foundation/DateFormatter.h"

std::optional<QVLiveItemState> liveItemState(std::int64_t status) {
    // The cast below checks no range itself, so other numbers have to be turned away first.
    if (status < 1 || status > 6) {
        return std::nullopt;
    }
    return static_cast<QVLiveItemState>(status);
}

std::vector<UIImagePtr> liveStatusImages() {
    return {imageWithName("15-18直播通用模块直播_未预约"), imageWithName("15-18直播通用模块直播_直播中"),
            imageWithName("15-18直播通用模块直播_回放"), imageWithName("15-18直播通用模块直播_已预约")};
}

QVLiveStatusStyle liveStatusStyle(QVLiveItemState state, const std::vector<UIImagePtr>& statusImages) {
    auto image = [&statusImages](std::size_t index) {
        return index < statusImages.size() ? statusImages[index] : nullptr;
    };
    switch (state) {
        case QVLiveItemState::Unstart:
            return {image(0), "预约", UIColor::colorWithHexString("#c5242b")};
        case QVLiveItemState::Playing:
            return {image(1), "直播中", UIColor::colorWithHexString("#c5242b")};
        case QVLiveItemState::Finished:
            return {image(2), "回放", UIColor::colorWithHexString("#ff9200")};
        case QVLiveItemState::Delay:
            return {nullptr, "延迟", UIColor::blackColor()};
        case QVLiveItemState::Cancel:
            return {nullptr, "取消", UIColor::blackColor()};
        case QVLiveItemState::Reservation:
            break;
    }
    // Reservation breaks out of the switch to here, which also gives a result for a value that
    // matches no case.
    return {image(3), "已预约", UIColor::colorWithHexString("#00a0e9")};
}

namespace {

// The characters of a UTF-8 text, each as its own UTF-8 text, so positions count characters.
std::vector<std::string> liveCharacters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length: 月 starts with 0xE6, and 0xE6 >> 4 is 0xE, so it takes 3
        // bytes. At a cut-off end substr returns just the bytes that are left.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace

QVLiveDateTimeText liveDateTimeText(const std::string& beginTime) {
    auto chars = liveCharacters(beginTime);
    // The highest position read below is 15, hence 16 characters. "2024-03-09 19:30:00" gives
    // "03月09日" and "19:30"; the characters are not checked to be digits.
    if (chars.size() < 16) {
        return {};
    }
    QVLiveDateTimeText out;
    out.date = chars[5] + chars[6] + "月" + chars[8] + chars[9] + "日";
    for (std::size_t i = 11; i <= 15; ++i) {
        out.time += chars[i];
    }
    return out;
}

// The format has to match the date texts the aliases will be compared with, as the words stand for
// exact strings.
std::vector<DateAlias> makeDateAliases(double now, const std::string& format) {
    DateFormatter formatter(format);
    return {{formatter.stringFromDate(now), "今天"},
            {formatter.stringFromDate(now - 86400), "昨天"},
            {formatter.stringFromDate(now + 86400), "明天"}};
}
