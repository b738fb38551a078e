#include "App/API/Models/QVUploadFileRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVUploadFileRequest_Item>& QVUploadFileRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVUploadFileRequest_Item>()
                                  .bind("state", &QVUploadFileRequest_Item::state)
                                  .bind("file", &QVUploadFileRequest_Item::file);
    return table;
}

std::string QVUploadFileRequest_Item::description() const {
    return QVMapper<QVUploadFileRequest_Item>::description(*this);
}

bool QVUploadFileRequest_Item::operator==(const QVUploadFileRequest_Item& other) const {
    return qvModelEqual(state, other.state) && qvModelEqual(file, other.file);
}
