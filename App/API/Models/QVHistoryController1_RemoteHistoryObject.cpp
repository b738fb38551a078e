#include "App/API/Models/QVHistoryController1_RemoteHistoryObject.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVHistoryController1_RemoteHistoryObject>&
QVHistoryController1_RemoteHistoryObject::keyTable() {
    static const auto table = QVKeyTable<QVHistoryController1_RemoteHistoryObject>()
                                  .bind("token", &QVHistoryController1_RemoteHistoryObject::token)
                                  .bind("data", &QVHistoryController1_RemoteHistoryObject::data);
    return table;
}

bool QVHistoryController1_RemoteHistoryObject::operator==(
    const QVHistoryController1_RemoteHistoryObject& other) const {
    return qvModelEqual(token, other.token) && qvModelEqual(data, other.data);
}
