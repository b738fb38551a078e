#include "App/API/Models/QVServerTokenRequest_Item_data.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/Models/QVZeroFlagTransform.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVServerTokenRequest_Item_data>& QVServerTokenRequest_Item_data::keyTable() {
    static const auto table =
        QVKeyTable<QVServerTokenRequest_Item_data>()
            .bind("token", &QVServerTokenRequest_Item_data::tokenKey)
            .bind("img_url", &QVServerTokenRequest_Item_data::imageUrl)
            .bind("nick_name", &QVServerTokenRequest_Item_data::userName)
            .bind("sex", &QVServerTokenRequest_Item_data::gender)
            .bind("uid", &QVServerTokenRequest_Item_data::userId)
            .bind("age", &QVServerTokenRequest_Item_data::age)
            .bind("is_first", &QVServerTokenRequest_Item_data::isFirst, QVZeroFlagTransform());
    return table;
}

std::string QVServerTokenRequest_Item_data::description() const {
    return QVMapper<QVServerTokenRequest_Item_data>::description(*this);
}

bool QVServerTokenRequest_Item_data::operator==(const QVServerTokenRequest_Item_data& other) const {
    return qvModelEqual(tokenKey, other.tokenKey) && qvModelEqual(imageUrl, other.imageUrl) &&
           qvModelEqual(userName, other.userName) && qvModelEqual(gender, other.gender) &&
           qvModelEqual(userId, other.userId) && qvModelEqual(age, other.age) &&
           qvModelEqual(isFirst, other.isFirst);
}
