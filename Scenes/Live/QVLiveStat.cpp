#include "Scenes/Live/QVLiveStat.h"

#include "Scenes/Stat/QVStatManager.h"

std::string liveStationPageId(long groupIndex) {
    return QVStatManager::getLiveStationPageId(groupIndex);
}

void uploadLivePageExplosure(long groupIndex) {
    QVStatManager::defaultStat().pageviewStart(liveStationPageId(groupIndex), "-", "3");
}

std::string& liveStatLiveId() {
    static std::string liveId;
    return liveId;
}
