#pragma once
// Stream reply.

#include <memory>
#include <string>

#include "App/API/Models/QVNetsData.h"
#include "App/API/QVBaseResponse.h"
#include "App/API/QVKeyTable.h"

struct QVFetchStreamNetsResponse : QVBaseResponse {
    std::shared_ptr<QVNetsData> data;

    static const QVKeyTable<QVFetchStreamNetsResponse>& keyTable();
    bool operator==(const QVFetchStreamNetsResponse& other) const;
};
