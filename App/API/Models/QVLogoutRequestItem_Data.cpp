#include "App/API/Models/QVLogoutRequestItem_Data.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVLogoutRequestItem_Data>& QVLogoutRequestItem_Data::keyTable() {
    static const auto table = QVKeyTable<QVLogoutRequestItem_Data>();
    return table;
}

std::string QVLogoutRequestItem_Data::description() const {
    return QVMapper<QVLogoutRequestItem_Data>::description(*this);
}

bool QVLogoutRequestItem_Data::operator==(const QVLogoutRequestItem_Data&) const {
    return true;
}
