#pragma once
// One programme of a live channel.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVLiveProgram {
    std::string title;
    std::string beginTime;

    static const QVKeyTable<QVLiveProgram>& keyTable();
    bool operator==(const QVLiveProgram& other) const;
};
