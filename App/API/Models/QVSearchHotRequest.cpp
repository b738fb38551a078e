#include "App/API/Models/QVSearchHotRequest.h"

const QVKeyTable<QVSearchHotRequest>& QVSearchHotRequest::keyTable() {
    static const QVKeyTable<QVSearchHotRequest> table;
    return table;
}

bool QVSearchHotRequest::operator==(const QVSearchHotRequest& other) const {
    return urlHead == other.urlHead && city == other.city && ipAddress == other.ipAddress;
}
