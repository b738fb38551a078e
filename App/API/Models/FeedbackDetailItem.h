#pragma once
// One message of the feedback history.

#include <optional>
#include <string>

#include "App/API/QVDate.h"
#include "App/API/QVEnumerations.h"
#include "App/API/QVKeyTable.h"

struct FeedbackDetailItem {
    std::optional<std::string> content;
    std::optional<std::string> user_id;
    std::optional<std::string> editor;
    std::optional<QVDate> time;
    std::optional<FeedbackDetailItemType> type;

    static const QVKeyTable<FeedbackDetailItem>& keyTable();
    bool operator==(const FeedbackDetailItem& other) const;
};
