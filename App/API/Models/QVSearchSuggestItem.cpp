#include "App/API/Models/QVSearchSuggestItem.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVSearchSuggestItem>& QVSearchSuggestItem::keyTable() {
    static const auto table = QVKeyTable<QVSearchSuggestItem>()
                                  .bind("title", &QVSearchSuggestItem::title)
                                  .bind("keyword", &QVSearchSuggestItem::keyword);
    return table;
}

bool QVSearchSuggestItem::operator==(const QVSearchSuggestItem& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(keyword, other.keyword) &&
           qvModelEqual(index, other.index);
}
