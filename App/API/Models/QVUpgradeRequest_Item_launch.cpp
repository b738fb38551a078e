#include "App/API/Models/QVUpgradeRequest_Item_launch.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVUpgradeRequest_Item_launch>& QVUpgradeRequest_Item_launch::keyTable() {
    static const auto table = QVKeyTable<QVUpgradeRequest_Item_launch>()
                                  .bind("switch", &QVUpgradeRequest_Item_launch::switchon)
                                  .bind("start_date", &QVUpgradeRequest_Item_launch::tStartDate)
                                  .bind("end_date", &QVUpgradeRequest_Item_launch::tEndDate)
                                  .bind("title", &QVUpgradeRequest_Item_launch::title)
                                  .bind("image_2x", &QVUpgradeRequest_Item_launch::image_2x)
                                  .bind("image_3x", &QVUpgradeRequest_Item_launch::image_3x)
                                  .bind("link_type", &QVUpgradeRequest_Item_launch::linkType)
                                  .bind("link", &QVUpgradeRequest_Item_launch::link);
    return table;
}

bool QVUpgradeRequest_Item_launch::operator==(const QVUpgradeRequest_Item_launch& other) const {
    return qvModelEqual(switchon, other.switchon) && qvModelEqual(tStartDate, other.tStartDate) &&
           qvModelEqual(tEndDate, other.tEndDate) && qvModelEqual(title, other.title) &&
           qvModelEqual(image_2x, other.image_2x) && qvModelEqual(image_3x, other.image_3x) &&
           qvModelEqual(linkType, other.linkType) && qvModelEqual(link, other.link);
}
