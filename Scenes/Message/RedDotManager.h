#pragma once
// The process-wide checker for new messages behind the menu's red dot. Until messages are built it asks no
// service: it counts its looks, and a look that finds `haveNews` set posts "haveNewsNotification".

class RedDotManager {
  public:
    static RedDotManager& sharedInstance();

    double observerTime = 108000.0;
    bool haveNews = false;
    int updates = 0;

    void update();
};
