#pragma once
// One comment (with its replies as layers).
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVKeyTable.h"

struct QVCommentContentRequest_Comments {
    std::optional<std::int64_t> commentIdKey;
    std::optional<std::int64_t> uidKey;
    std::optional<std::string> nameKey;
    std::optional<std::string> headKey;
    std::optional<std::int64_t> typeKey;
    std::optional<std::string> textKey;
    std::optional<std::string> soundUrlKey;
    std::optional<std::int64_t> soundSecondKey;
    std::optional<std::vector<std::shared_ptr<QVCommentContentRequest_Comments>>> layersKey;
    std::optional<std::int64_t> likeCountKey;
    bool openKey = false;
    std::int64_t commentTimeKey = 12121212;
    std::optional<std::int64_t> isLike;
    bool playingKey = false;
    std::int64_t stateKey = 0;
    // Set by the code that uses the model; no key fills them.
    bool readKey = false;
    bool defaultKey = false;
    bool ownKey = false;
    std::int64_t superCommentId = 0;

    static const QVKeyTable<QVCommentContentRequest_Comments>& keyTable();
    std::string description() const;
    bool operator==(const QVCommentContentRequest_Comments& other) const;
};
