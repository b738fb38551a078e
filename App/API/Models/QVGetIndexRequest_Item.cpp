#include "App/API/Models/QVGetIndexRequest_Item.h"

const QVKeyTable<QVGetIndexRequest_Item>& QVGetIndexRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVGetIndexRequest_Item>()
                                  .bind("status", &QVGetIndexRequest_Item::status)
                                  .bind("item", &QVGetIndexRequest_Item::item);
    return table;
}
