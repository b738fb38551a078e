#pragma once
// The older play-address reply of outside pages: per quality (smooth, standard, high) the play address,
// the page to fetch and its parameters, for m3u8 and mp4. Every property may be missing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/QVKeyTable.h"

struct QVExternalResolutionUrl {
    std::optional<std::string> low;
    std::optional<std::string> middle;
    std::optional<std::string> high;

    static const QVKeyTable<QVExternalResolutionUrl>& keyTable();
};

struct QVExternalResolutionApi {
    std::optional<std::string> low;
    std::optional<std::string> middle;
    std::optional<std::string> high;

    static const QVKeyTable<QVExternalResolutionApi>& keyTable();
};

struct QVExternalResolutionParam {
    std::optional<nlohmann::json> low;
    std::optional<nlohmann::json> middle;
    std::optional<nlohmann::json> high;

    static const QVKeyTable<QVExternalResolutionParam>& keyTable();
};

struct QVExternalStreamModel {
    std::optional<std::string> source;
    std::optional<std::string> siteName;
    std::optional<std::string> pageUrl;
    std::optional<std::string> contentID;
    std::optional<std::vector<nlohmann::json>> rule;
    std::optional<std::string> pID;
    std::optional<double> m3u8Timestamp;
    std::shared_ptr<QVExternalResolutionUrl> m3u8Url;
    std::shared_ptr<QVExternalResolutionApi> m3u8Api;
    std::shared_ptr<QVExternalResolutionParam> m3u8Param;
    std::optional<double> mp4Timestamp;
    std::shared_ptr<QVExternalResolutionUrl> mp4Url;
    std::shared_ptr<QVExternalResolutionApi> mp4Api;
    std::shared_ptr<QVExternalResolutionParam> mp4Param;

    static const QVKeyTable<QVExternalStreamModel>& keyTable();
};

struct QVExternalStreamResponse {
    std::optional<std::string> status;
    std::shared_ptr<QVExternalStreamModel> streamModel;

    static const QVKeyTable<QVExternalStreamResponse>& keyTable();
};
