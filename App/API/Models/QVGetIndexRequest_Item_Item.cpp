#include "App/API/Models/QVGetIndexRequest_Item_Item.h"

const QVKeyTable<QVGetIndexRequest_Item_Item>& QVGetIndexRequest_Item_Item::keyTable() {
    static const auto table =
        QVKeyTable<QVGetIndexRequest_Item_Item>().bind("index", &QVGetIndexRequest_Item_Item::index);
    return table;
}
