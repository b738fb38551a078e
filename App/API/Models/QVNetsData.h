#pragma once
// Stream data of another video site.

#include <memory>
#include <string>

#include "App/API/Models/QVNetsVideoListModel.h"
#include "App/API/QVKeyTable.h"

struct QVNetsData {
    std::string source;
    std::shared_ptr<QVNetsVideoListModel> videoListModel;

    static const QVKeyTable<QVNetsData>& keyTable();
    bool operator==(const QVNetsData& other) const;
};
