#include "App/API/Models/QVSubjectDetailsRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSubjectDetailsRequest_Item>& QVSubjectDetailsRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVSubjectDetailsRequest_Item>()
                                  .bind("status", &QVSubjectDetailsRequest_Item::status)
                                  .bind("items", &QVSubjectDetailsRequest_Item::items)
                                  .bind("totals", &QVSubjectDetailsRequest_Item::totals)
                                  .bind("title", &QVSubjectDetailsRequest_Item::title)
                                  .bind("image", &QVSubjectDetailsRequest_Item::image)
                                  .bind("description", &QVSubjectDetailsRequest_Item::represent)
                                  .bind("source", &QVSubjectDetailsRequest_Item::source);
    return table;
}

std::string QVSubjectDetailsRequest_Item::description() const {
    return QVMapper<QVSubjectDetailsRequest_Item>::description(*this);
}

bool QVSubjectDetailsRequest_Item::operator==(const QVSubjectDetailsRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(items, other.items) &&
           qvModelEqual(totals, other.totals) && qvModelEqual(title, other.title) &&
           qvModelEqual(image, other.image) && qvModelEqual(represent, other.represent) &&
           qvModelEqual(source, other.source);
}
