#pragma once
// Reply of the page-click statistics request; no fields.
// Its description is the indented JSON text.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVStatPageClickResponse {
    static const QVKeyTable<QVStatPageClickResponse>& keyTable();
    std::string description() const;
    bool operator==(const QVStatPageClickResponse& other) const;
};
