#include "App/API/Models/QVIsFavorRequest_Item_Data.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVIsFavorRequest_Item_Data>& QVIsFavorRequest_Item_Data::keyTable() {
    static const auto table =
        QVKeyTable<QVIsFavorRequest_Item_Data>().bind("existing", &QVIsFavorRequest_Item_Data::existing);
    return table;
}

std::string QVIsFavorRequest_Item_Data::description() const {
    return QVMapper<QVIsFavorRequest_Item_Data>::description(*this);
}

bool QVIsFavorRequest_Item_Data::operator==(const QVIsFavorRequest_Item_Data& other) const {
    return qvModelEqual(existing, other.existing);
}
