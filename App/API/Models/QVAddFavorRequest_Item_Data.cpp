#include "App/API/Models/QVAddFavorRequest_Item_Data.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVAddFavorRequest_Item_Data>& QVAddFavorRequest_Item_Data::keyTable() {
    static const auto table = QVKeyTable<QVAddFavorRequest_Item_Data>()
                                  .bind("id", &QVAddFavorRequest_Item_Data::id)
                                  .bind("time", &QVAddFavorRequest_Item_Data::time);
    return table;
}

std::string QVAddFavorRequest_Item_Data::description() const {
    return QVMapper<QVAddFavorRequest_Item_Data>::description(*this);
}

bool QVAddFavorRequest_Item_Data::operator==(const QVAddFavorRequest_Item_Data& other) const {
    return qvModelEqual(id, other.id) && qvModelEqual(time, other.time);
}
