#pragma once
// Stream reply.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVOrvuStreamInfo.h"
#include "App/API/QVBaseResponse.h"
#include "App/API/QVKeyTable.h"

struct QVFetchStreamOrvuResponse : QVBaseResponse {
    std::optional<std::vector<std::shared_ptr<QVOrvuStreamInfo>>> data;

    static const QVKeyTable<QVFetchStreamOrvuResponse>& keyTable();
    bool operator==(const QVFetchStreamOrvuResponse& other) const;
};
