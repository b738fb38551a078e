#pragma once
// The statistics manager's half that feeds the in-house analytics tracker: the app record and the players'
// play events become calls on the tracker's app and video-play facades and one report each. The user the
// app record signs in is the stored user's uid, never the session token. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ORL_App;
class ORL_VideoPlay;

class QVStatTrackerBridge {
  public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // The statistics record types that go to the tracker.
    static constexpr int kAppRecord = 7;
    static constexpr int kPlayInit = 8;
    static constexpr int kPlayPlay = 9;
    static constexpr int kPlayBuffer = 10;
    static constexpr int kPlayEndBuffer = 11;
    static constexpr int kPlayFinish = 12;
    static constexpr int kPlayHeartbeat = 13;
    // The player state of a failed play, and the tracker's failure cause reported for it.
    static constexpr std::int64_t kPlayerStateError = 99;
    static constexpr int kFailedCauseDefault = 36;

    // Made on first use with the play sessions' app ("app_palvue") and its first session.
    static QVStatTrackerBridge& shared();

    // One tracker record of `type` (7 to 13; others do nothing) from the statistics parameters.
    // `lastVideoState` is the players' last state: a stall end after an error reports a failure.
    void send(const Pairs& params, int type, std::int64_t lastVideoState);

    // The tracker's network model of a network text ("2G" 1, "3G" 2, "4G" 3, "WiFi" 6, else 0).
    static std::uint64_t getBDSDKNetStyle(const std::string& text);
    // The stored user's uid as text, "-" when nobody is logged in (no stored user or no session token) or the
    // record has no uid.
    static std::string trackerUserId();

    std::shared_ptr<ORL_App> app;
    std::shared_ptr<ORL_VideoPlay> videoPlay;
    // The tracker failure cause of the current play; 0 once a play finished.
    int bdPlayerError = kFailedCauseDefault;

  private:
    QVStatTrackerBridge();
    void sendApp();
    void sendPlay(const Pairs& params, int type, std::int64_t lastVideoState);
};
