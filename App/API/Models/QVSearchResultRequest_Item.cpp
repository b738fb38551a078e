#include "App/API/Models/QVSearchResultRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSearchResultRequest_Item>& QVSearchResultRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVSearchResultRequest_Item>()
                                  .bind("status", &QVSearchResultRequest_Item::status)
                                  .bind("illegal_flag", &QVSearchResultRequest_Item::illegal_flag)
                                  .bind("correct_flag", &QVSearchResultRequest_Item::correct_flag)
                                  .bind("correct_word", &QVSearchResultRequest_Item::correct_word)
                                  .bind("search_word", &QVSearchResultRequest_Item::search_word)
                                  .bind("reid", &QVSearchResultRequest_Item::reid)
                                  .bind("bucket", &QVSearchResultRequest_Item::bucket)
                                  .bind("items", &QVSearchResultRequest_Item::items);
    return table;
}

std::string QVSearchResultRequest_Item::description() const {
    return QVMapper<QVSearchResultRequest_Item>::description(*this);
}

bool QVSearchResultRequest_Item::operator==(const QVSearchResultRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(illegal_flag, other.illegal_flag) &&
           qvModelEqual(correct_flag, other.correct_flag) && qvModelEqual(correct_word, other.correct_word) &&
           qvModelEqual(search_word, other.search_word) && qvModelEqual(reid, other.reid) &&
           qvModelEqual(bucket, other.bucket) && qvModelEqual(items, other.items);
}
