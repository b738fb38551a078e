#include "App/API/Models/QVSearchHotRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSearchHotRequest_Item>& QVSearchHotRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVSearchHotRequest_Item>()
                                  .bind("status", &QVSearchHotRequest_Item::status)
                                  .bind("items", &QVSearchHotRequest_Item::data);
    return table;
}

std::string QVSearchHotRequest_Item::description() const {
    return QVMapper<QVSearchHotRequest_Item>::description(*this);
}

bool QVSearchHotRequest_Item::operator==(const QVSearchHotRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(data, other.data);
}
