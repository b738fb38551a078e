#include "App/API/Models/subCategoryItem.h"

const QVKeyTable<subCategoryItem>& subCategoryItem::keyTable() {
    static const auto table = QVKeyTable<subCategoryItem>()
                                  .bind("id", &subCategoryItem::id)
                                  .bind("title", &subCategoryItem::title)
                                  .bind("type", &subCategoryItem::type);
    return table;
}

bool subCategoryItem::operator==(const subCategoryItem& other) const {
    return id == other.id && title == other.title && type == other.type;
}
