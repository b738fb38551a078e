#pragma once
// Reply of the error statistics request; no fields.
// Its description is the indented JSON text.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVStatErrorResponse {
    static const QVKeyTable<QVStatErrorResponse>& keyTable();
    std::string description() const;
    bool operator==(const QVStatErrorResponse& other) const;
};
