#include "App/API/Models/QVStatPageClickResponse.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVStatPageClickResponse>& QVStatPageClickResponse::keyTable() {
    static const auto table = QVKeyTable<QVStatPageClickResponse>();
    return table;
}

std::string QVStatPageClickResponse::description() const {
    return QVMapper<QVStatPageClickResponse>::description(*this);
}

bool QVStatPageClickResponse::operator==(const QVStatPageClickResponse&) const {
    return true;
}
