#include "App/API/Models/subItem.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<subItem>& subItem::keyTable() {
    static const auto table = QVKeyTable<subItem>()
                                  .bind("category", &subItem::category)
                                  .bind("sub_category", &subItem::sCategory)
                                  .bind("cid", &subItem::cid);
    return table;
}

bool subItem::operator==(const subItem& other) const {
    return category == other.category && qvModelEqual(sCategory, other.sCategory) && cid == other.cid;
}
