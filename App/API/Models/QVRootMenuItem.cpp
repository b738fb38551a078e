#include "App/API/Models/QVRootMenuItem.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVRootMenuItem>& QVRootMenuItem::keyTable() {
    static const auto table = QVKeyTable<QVRootMenuItem>()
                                  .bind("title", &QVRootMenuItem::title)
                                  .bind("icon", &QVRootMenuItem::icon)
                                  .bind("icon_select", &QVRootMenuItem::iconSelect)
                                  .bind("content_type", &QVRootMenuItem::contentType)
                                  .bind("cid", &QVRootMenuItem::channelID)
                                  .bind("mini", &QVRootMenuItem::mini)
                                  .bind("version", &QVRootMenuItem::suggestVersion);
    return table;
}

bool QVRootMenuItem::operator==(const QVRootMenuItem& other) const {
    return title == other.title && icon == other.icon && iconSelect == other.iconSelect &&
           contentType == other.contentType && channelID == other.channelID && mini == other.mini &&
           suggestVersion == other.suggestVersion;
}
