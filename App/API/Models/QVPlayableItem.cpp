#include "App/API/Models/QVPlayableItem.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVPlayableItem>& QVPlayableItem::keyTable() {
    static const auto table = QVKeyTable<QVPlayableItem>()
                                  .bind("title", &QVPlayableItem::title)
                                  .bind("image", &QVPlayableItem::image)
                                  .bind("gvid", &QVPlayableItem::id)
                                  .bind("order", &QVPlayableItem::order)
                                  .bind("url", &QVPlayableItem::url);
    return table;
}

bool QVPlayableItem::operator==(const QVPlayableItem& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(image, other.image) &&
           qvModelEqual(id, other.id) && qvModelEqual(order, other.order) && qvModelEqual(url, other.url);
}
