#pragma once
// Stream reply.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVExternalStreamInfo.h"
#include "App/API/QVBaseResponse.h"
#include "App/API/QVKeyTable.h"

struct QVFetchStreamExternalResponse : QVBaseResponse {
    std::optional<std::vector<std::shared_ptr<QVExternalStreamInfo>>> data;
    std::string message;

    static const QVKeyTable<QVFetchStreamExternalResponse>& keyTable();
    bool operator==(const QVFetchStreamExternalResponse& other) const;
};
