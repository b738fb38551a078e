#include "App/API/Models/QVStatEnvirResponse.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVStatEnvirResponse>& QVStatEnvirResponse::keyTable() {
    static const auto table = QVKeyTable<QVStatEnvirResponse>();
    return table;
}

std::string QVStatEnvirResponse::description() const {
    return QVMapper<QVStatEnvirResponse>::description(*this);
}

bool QVStatEnvirResponse::operator==(const QVStatEnvirResponse&) const {
    return true;
}
