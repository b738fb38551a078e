#pragma once
// The process-wide statistics manager as the shell uses it. Until statistics reporting is built it keeps the
// page views and statistics items it is given, in order.

#include <map>
#include <string>
#include <vector>

class QVStatManager {
  public:
    static QVStatManager& shared();

    struct PageView {
        std::string page;
        std::string reid;
        std::string acode;
    };
    struct Stat {
        std::map<std::string, std::string> params;
        int type = 0;
        bool toTracker = false;
    };

    // True while the side menu shows.
    bool isSideBarAppear = false;
    // The page id to report on return from the background.
    std::string flagFromBg;

    void pageviewStart(const std::string& page, const std::string& reid, const std::string& acode);
    void sendStat(const std::map<std::string, std::string>& params, int type, bool toTracker);

    std::vector<PageView> pageViews;
    std::vector<Stat> stats;
};
