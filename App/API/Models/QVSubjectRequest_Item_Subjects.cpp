#include "App/API/Models/QVSubjectRequest_Item_Subjects.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSubjectRequest_Item_Subjects>& QVSubjectRequest_Item_Subjects::keyTable() {
    static const auto table = QVKeyTable<QVSubjectRequest_Item_Subjects>()
                                  .bind("title", &QVSubjectRequest_Item_Subjects::title)
                                  .bind("play_count", &QVSubjectRequest_Item_Subjects::play_count)
                                  .bind("data_count", &QVSubjectRequest_Item_Subjects::data_count)
                                  .bind("description", &QVSubjectRequest_Item_Subjects::represent)
                                  .bind("tid", &QVSubjectRequest_Item_Subjects::tid)
                                  .bind("image", &QVSubjectRequest_Item_Subjects::image)
                                  .bind("label", &QVSubjectRequest_Item_Subjects::label);
    return table;
}

std::string QVSubjectRequest_Item_Subjects::description() const {
    return QVMapper<QVSubjectRequest_Item_Subjects>::description(*this);
}

bool QVSubjectRequest_Item_Subjects::operator==(const QVSubjectRequest_Item_Subjects& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(play_count, other.play_count) &&
           qvModelEqual(data_count, other.data_count) && qvModelEqual(represent, other.represent) &&
           qvModelEqual(tid, other.tid) && qvModelEqual(image, other.image) &&
           qvModelEqual(label, other.label);
}
