#include "App/API/Models/QVUserinfoModel.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVUserinfoModel>& QVUserinfoModel::keyTable() {
    static const auto table = QVKeyTable<QVUserinfoModel>()
                                  .bind("token", &QVUserinfoModel::token)
                                  .bind("openId", &QVUserinfoModel::openId)
                                  .bind("imageUrl", &QVUserinfoModel::imageUrl)
                                  .bind("userNme", &QVUserinfoModel::userName)
                                  .bind("gender", &QVUserinfoModel::gender)
                                  .bind("phoneNumber", &QVUserinfoModel::phoneNumber)
                                  .bind("accessToken", &QVUserinfoModel::accessToken)
                                  .bind("userId", &QVUserinfoModel::userId)
                                  .bind("age", &QVUserinfoModel::age);
    return table;
}

bool QVUserinfoModel::operator==(const QVUserinfoModel& other) const {
    return qvModelEqual(token, other.token) && qvModelEqual(openId, other.openId) &&
           qvModelEqual(imageUrl, other.imageUrl) && qvModelEqual(userName, other.userName) &&
           qvModelEqual(gender, other.gender) && qvModelEqual(phoneNumber, other.phoneNumber) &&
           qvModelEqual(accessToken, other.accessToken) && qvModelEqual(userId, other.userId) &&
           qvModelEqual(age, other.age);
}
