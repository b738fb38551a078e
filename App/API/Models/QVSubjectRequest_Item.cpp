#include "App/API/Models/QVSubjectRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSubjectRequest_Item>& QVSubjectRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVSubjectRequest_Item>()
                                  .bind("status", &QVSubjectRequest_Item::status)
                                  .bind("items", &QVSubjectRequest_Item::items);
    return table;
}

std::string QVSubjectRequest_Item::description() const {
    return QVMapper<QVSubjectRequest_Item>::description(*this);
}

bool QVSubjectRequest_Item::operator==(const QVSubjectRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(items, other.items);
}
