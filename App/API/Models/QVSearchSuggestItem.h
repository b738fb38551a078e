#pragma once
// One suggestion.

#include <cstdint>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVSearchSuggestItem {
    std::string title;
    std::string keyword;
    // Set by the code that uses the model; no key fills them.
    std::int64_t index = 0;

    static const QVKeyTable<QVSearchSuggestItem>& keyTable();
    bool operator==(const QVSearchSuggestItem& other) const;
};
