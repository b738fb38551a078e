#include "App/API/Models/QVSearchHotRequest_Item_data.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSearchHotRequest_Item_data>& QVSearchHotRequest_Item_data::keyTable() {
    static const auto table =
        QVKeyTable<QVSearchHotRequest_Item_data>().bind("title", &QVSearchHotRequest_Item_data::name);
    return table;
}

std::string QVSearchHotRequest_Item_data::description() const {
    return QVMapper<QVSearchHotRequest_Item_data>::description(*this);
}

bool QVSearchHotRequest_Item_data::operator==(const QVSearchHotRequest_Item_data& other) const {
    return qvModelEqual(name, other.name);
}
