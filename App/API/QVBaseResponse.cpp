#include "App/API/QVBaseResponse.h"

const QVKeyTable<QVBaseResponse>& QVBaseResponse::keyTable() {
    static const auto table = QVKeyTable<QVBaseResponse>().bind("status", &QVBaseResponse::status);
    return table;
}
