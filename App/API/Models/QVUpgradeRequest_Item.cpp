#include "App/API/Models/QVUpgradeRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVUpgradeRequest_Item>& QVUpgradeRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVUpgradeRequest_Item>()
                                  .inherit(QVBaseResponse::keyTable())
                                  .bind("upgrade", &QVUpgradeRequest_Item::upgrade)
                                  .bind("jsversion", &QVUpgradeRequest_Item::jsversion)
                                  .bind("upgradelink", &QVUpgradeRequest_Item::upgradelink)
                                  .bind("version", &QVUpgradeRequest_Item::version)
                                  .bind("launch", &QVUpgradeRequest_Item::launch);
    return table;
}

bool QVUpgradeRequest_Item::operator==(const QVUpgradeRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(upgrade, other.upgrade) &&
           qvModelEqual(jsversion, other.jsversion) && qvModelEqual(upgradelink, other.upgradelink) &&
           qvModelEqual(version, other.version) && qvModelEqual(launch, other.launch);
}
