#pragma once
// The older play-address reply of other video sites: a video list whose "default_play" entry names the
// stream to play. Every property may be missing; the stream's addresses arrive in base64.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/API/QVKeyTable.h"

struct QVNetsVideoModel {
    std::optional<std::string> storePath;
    std::optional<double> gbr;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<std::string> resolution;
    std::optional<std::string> mainURL;
    std::optional<std::string> backURL1;
    std::optional<std::string> backURL2;
    std::optional<std::string> backURL3;
    std::optional<std::string> vtype;

    static const QVKeyTable<QVNetsVideoModel>& keyTable();
    // The model of a video list entry, its four addresses decoded.
    static std::shared_ptr<QVNetsVideoModel> fromEntry(const nlohmann::json& entry);
    // Base64 skipping characters outside the alphabet, read as UTF-8 (ill-formed bytes replaced).
    static std::string decodeBase64String(const std::string& text);
};

struct QVNetsStreamModel {
    std::optional<std::string> source;
    std::optional<nlohmann::json> videoList;
    std::optional<std::string> mediaID;
    std::optional<std::string> videoID;
    std::optional<std::string> userID;
    std::optional<std::string> type;
    std::optional<double> duration;

    static const QVKeyTable<QVNetsStreamModel>& keyTable();
};

struct QVNetsStreamResponse {
    std::optional<std::string> status;
    std::shared_ptr<QVNetsStreamModel> streamModel;

    static const QVKeyTable<QVNetsStreamResponse>& keyTable();
};
