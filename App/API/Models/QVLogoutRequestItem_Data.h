#pragma once
// The "data" object of the QVLogoutRequestItem reply; no fields.
// Its description is the indented JSON text.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVLogoutRequestItem_Data {
    static const QVKeyTable<QVLogoutRequestItem_Data>& keyTable();
    std::string description() const;
    bool operator==(const QVLogoutRequestItem_Data& other) const;
};
