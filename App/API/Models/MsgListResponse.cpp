#include "App/API/Models/MsgListResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<MsgListResponse>& MsgListResponse::keyTable() {
    static const auto table = QVKeyTable<MsgListResponse>()
                                  .bind("code", &MsgListResponse::code)
                                  .bind("cost", &MsgListResponse::cost)
                                  .bind("data.feeds", &MsgListResponse::feeds);
    return table;
}

bool MsgListResponse::operator==(const MsgListResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) &&
           qvModelEqual(feeds, other.feeds);
}
