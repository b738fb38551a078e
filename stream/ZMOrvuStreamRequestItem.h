#pragma once
// The older play-address reply of the maker's platform: a status and entries with one record per stream
// type. Every property may be missing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVKeyTable.h"

struct ZMOrvuStreamRequestItem_data_infos {
    std::optional<std::string> backUrl0;
    std::optional<std::string> backUrl1;
    std::optional<std::string> mainUrl;
    std::optional<std::string> vtype;

    static const QVKeyTable<ZMOrvuStreamRequestItem_data_infos>& keyTable();
};

struct ZMOrvuStreamRequestItem_data {
    std::optional<std::string> imgprefix;
    std::optional<std::string> mmsid;
    std::optional<std::vector<std::shared_ptr<ZMOrvuStreamRequestItem_data_infos>>> infos;

    static const QVKeyTable<ZMOrvuStreamRequestItem_data>& keyTable();
};

struct ZMOrvuStreamRequestItem {
    std::optional<std::string> status;
    std::optional<std::vector<std::shared_ptr<ZMOrvuStreamRequestItem_data>>> data;

    static const QVKeyTable<ZMOrvuStreamRequestItem>& keyTable();
};
