#include "App/API/Models/QVDeleteFavorRequest_Item_Data.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVDeleteFavorRequest_Item_Data>& QVDeleteFavorRequest_Item_Data::keyTable() {
    static const auto table = QVKeyTable<QVDeleteFavorRequest_Item_Data>()
                                  .bind("id", &QVDeleteFavorRequest_Item_Data::id)
                                  .bind("time", &QVDeleteFavorRequest_Item_Data::time);
    return table;
}

std::string QVDeleteFavorRequest_Item_Data::description() const {
    return QVMapper<QVDeleteFavorRequest_Item_Data>::description(*this);
}

bool QVDeleteFavorRequest_Item_Data::operator==(const QVDeleteFavorRequest_Item_Data& other) const {
    return qvModelEqual(id, other.id) && qvModelEqual(time, other.time);
}
