#pragma once
// Remote history sent by the history controller.

#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVHistoryController1_RemoteHistoryItem.h"
#include "App/API/QVKeyTable.h"

struct QVHistoryController1_RemoteHistoryObject {
    std::string token;
    std::vector<std::shared_ptr<QVHistoryController1_RemoteHistoryItem>> data;

    static const QVKeyTable<QVHistoryController1_RemoteHistoryObject>& keyTable();
    bool operator==(const QVHistoryController1_RemoteHistoryObject& other) const;
};
