#pragma once
// One filter value of a filter category.

#include <string>

#include "App/API/QVKeyTable.h"

struct subCategoryItem {
    std::string id;
    std::string title;
    std::string type;

    static const QVKeyTable<subCategoryItem>& keyTable();
    bool operator==(const subCategoryItem& other) const;
};
