#include "Scenes/Stat/QVStatManager.h"

QVStatManager& QVStatManager::shared() {
    static QVStatManager manager;
    return manager;
}

void QVStatManager::pageviewStart(const std::string& page, const std::string& reid,
                                  const std::string& acode) {
    pageViews.push_back({page, reid, acode});
}

void QVStatManager::sendStat(const std::map<std::string, std::string>& params, int type, bool toTracker) {
    stats.push_back({params, type, toTracker});
}
