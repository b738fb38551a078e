#pragma once
// The process-wide checker for new messages behind the menu's red dot: each look asks the user service,
// and a reply with news sets `haveNews` and posts "haveNewsNotification". The message centre clears the flag.

class RedDotManager {
  public:
    static constexpr const char* kHaveNewsNotification = "haveNewsNotification";
    static constexpr const char* kDismissNewsNotification = "dismissNewsNotification";

    static RedDotManager& sharedInstance();

    const double observerTime = 108000.0;
    bool haveNews = false;
    // Looks taken so far, for the shell's checks of its timer.
    int updates = 0;

    void update();
    // A check's answer: news sets the flag and posts; no news changes nothing.
    void receive(bool news);
};
