#pragma once
// Reply of the environment statistics request; no fields.
// Its description is the indented JSON text.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVStatEnvirResponse {
    static const QVKeyTable<QVStatEnvirResponse>& keyTable();
    std::string description() const;
    bool operator==(const QVStatEnvirResponse& other) const;
};
