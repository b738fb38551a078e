#include "Scenes/Live/QVLiveStat.h"

#include "Scenes/Stat/QVStatManager.h"

std::string liveStationPageId(long groupIndex) {
    switch (groupIndex) {
        case 1:
            return "00S002004_3";
        case 2:
            return "00S002004_2";
        case 3:
            return "00S002004_4";
        case 4:
            return "00S002004_5";
        default:
            return "00S002004_1";
    }
}

void uploadLivePageExplosure(long groupIndex) {
    QVStatManager::defaultStat().pageviewStart(liveStationPageId(groupIndex), "-", "3");
}

std::string& liveStatLiveId() {
    static std::string liveId;
    return liveId;
}
