#pragma once
// One filter category with its values.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/subCategoryItem.h"
#include "App/API/QVKeyTable.h"

struct subItem {
    std::string category;
    std::optional<std::vector<std::shared_ptr<subCategoryItem>>> sCategory;
    std::string cid;

    static const QVKeyTable<subItem>& keyTable();
    bool operator==(const subItem& other) const;
};
