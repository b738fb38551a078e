#pragma once
// What every live screen shows the same way: the programme state and its badge, the day and time texts of
// a start time, and the day words ("今天", "昨天", "明天") that stand for dates.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVEnumerations.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

// None for a status outside 1 to 6.
std::optional<QVLiveItemState> liveItemState(std::int64_t status);

struct QVLiveStatusStyle {
    UIImagePtr image;
    std::string title;
    UIColorPtr color;
};

// The four state pictures every live screen loads at its creation, in badge order (not started, live,
// recording, reserved).
std::vector<UIImagePtr> liveStatusImages();
// The badge of a state; `statusImages` as liveStatusImages() gives them (a missing entry gives no image).
QVLiveStatusStyle liveStatusStyle(QVLiveItemState state, const std::vector<UIImagePtr>& statusImages);

struct QVLiveDateTimeText {
    std::string date;
    std::string time;
};
// "MM月dd日" and "HH:mm" cut by character position from "yyyy-MM-dd HH:mm:ss"; a text of fewer than 16
// characters gives two empty texts.
QVLiveDateTimeText liveDateTimeText(const std::string& beginTime);

// A date text and the word shown in its place.
struct DateAlias {
    std::optional<std::string> date;
    std::optional<std::string> alias;
};

// Today, the day before and the day after (86400 s either side of `now`), each written with `format` in
// the device's time zone, named "今天", "昨天", "明天" in that order.
std::vector<DateAlias> makeDateAliases(double now, const std::string& format);
