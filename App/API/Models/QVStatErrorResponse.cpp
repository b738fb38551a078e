#include "App/API/Models/QVStatErrorResponse.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVStatErrorResponse>& QVStatErrorResponse::keyTable() {
    static const auto table = QVKeyTable<QVStatErrorResponse>();
    return table;
}

std::string QVStatErrorResponse::description() const {
    return QVMapper<QVStatErrorResponse>::description(*this);
}

bool QVStatErrorResponse::operator==(const QVStatErrorResponse&) const {
    return true;
}
