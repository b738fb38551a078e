#include "App/API/Models/QVInterestsurveyRequest_Item_Items.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVInterestsurveyRequest_Item_Items>& QVInterestsurveyRequest_Item_Items::keyTable() {
    static const auto table = QVKeyTable<QVInterestsurveyRequest_Item_Items>()
                                  .bind("id", &QVInterestsurveyRequest_Item_Items::id)
                                  .bind("title", &QVInterestsurveyRequest_Item_Items::title)
                                  .bind("image", &QVInterestsurveyRequest_Item_Items::image)
                                  .bind("category_id", &QVInterestsurveyRequest_Item_Items::category_id)
                                  .bind("content_type", &QVInterestsurveyRequest_Item_Items::content_type)
                                  .bind("src", &QVInterestsurveyRequest_Item_Items::src);
    return table;
}

bool QVInterestsurveyRequest_Item_Items::operator==(const QVInterestsurveyRequest_Item_Items& other) const {
    return qvModelEqual(id, other.id) && qvModelEqual(title, other.title) &&
           qvModelEqual(image, other.image) && qvModelEqual(category_id, other.category_id) &&
           qvModelEqual(content_type, other.content_type) && qvModelEqual(src, other.src);
}
