#include "Scenes/Live/QVLiveStat.h"

#include "Scenes/Stat/QVStatManager.h"

std::string liveStationPageId(long groupIndex) {
    return QVStatManager::getLiveStationPageId(groupIndex);
}

void uploadLivePageExplosure(long groupIndex) {
    QVStatManager::defaultStat().pageviewStart(liveStationPageId(groupIndex), "-", "3");
}

std::string& liveStatLiveId() {
    // The live movie player reads it from the statistics manager with its play records.
    return QVStatManager::defaultStat().liveId;
}
