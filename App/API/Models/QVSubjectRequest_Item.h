#pragma once
// Reply of the topic list (/tovik/topiclist).
// Its description is the indented JSON text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVSubjectRequest_Item_Subjects.h"
#include "App/API/QVKeyTable.h"

struct QVSubjectRequest_Item {
    std::optional<std::string> status;
    std::optional<std::vector<std::shared_ptr<QVSubjectRequest_Item_Subjects>>> items;

    static const QVKeyTable<QVSubjectRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVSubjectRequest_Item& other) const;
};
