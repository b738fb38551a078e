#pragma once
// The rows of the user service's play-history list ("/tovik/playlist") read as records.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "App/API/Models/QVHistoryItem.h"

// A server row as a record; none for a row without a video id or of an unknown kind.
std::shared_ptr<QVHistoryItem> historyFromServerRow(const nlohmann::json& row);

struct QVHistoryServerPage {
    // Rows the page held, readable or not, up to the number asked for: fewer than asked for means the
    // server has no more.
    std::size_t rows = 0;
    std::vector<std::shared_ptr<QVHistoryItem>> records;
};
// A reply page of at most `limit` rows, the number the request asked for: rows a server sends beyond them
// are neither read nor kept. None when the reply is not a JSON object.
std::optional<QVHistoryServerPage> historyServerPage(const std::string& replyText, std::size_t limit);
