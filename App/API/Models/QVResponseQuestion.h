#pragma once
// One question and answer of the FAQ.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVResponseQuestion {
    std::optional<std::string> question;
    std::optional<std::string> answer;

    static const QVKeyTable<QVResponseQuestion>& keyTable();
    bool operator==(const QVResponseQuestion& other) const;
};
