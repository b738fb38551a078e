#pragma once
// The world of the video-detail tests: a devserver on an ephemeral loopback port that the configuration's
// hosts point at, a main bundle with that configuration and the pictures the detail views name, and the
// main run loop bound to the test thread.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Scenes/VideoDetail/QVDetailsItemsModel.h"
#include "Scenes/VideoDetail/QVEpisodeBaseButton.h"

class DevServer;

namespace detail_test {

DevServer& server();
// The devserver answers every request of `path` with `body` until its overrides are cleared.
void answer(const std::string& path, const std::string& body);
// Makes the detail bundle the main bundle again (other suites may have replaced it).
void useDetailBundle();
// Runs the main loop until `done` holds (false after a minute).
bool runMainLoopUntil(const std::function<bool()>& done);
// Runs the main loop in short slices until `done` holds (false after two minutes): for what changes on
// threads of its own, such as a collector receiving, which tell the loop nothing.
bool runMainLoopInSlicesUntil(const std::function<bool()>& done);
// Runs what the main queue holds now.
void drainMainQueue();
// Makes `token` a session of user `uid` at the devserver's user service, as a login would.
void openSession(const std::string& token, std::int64_t uid);
// Query text split into decoded pairs.
std::map<std::string, std::string> decodeQuery(const std::string& text);

// An album of `episodes` episodes kept in whole pages as the player keeps it: pages in `unloaded` hold
// placeholders (empty gvid), pages in `failed` "error" entries, every other page real episodes whose order is
// their number. One page title per page.
QVDetailsItemsModelPtr makeAlbum(long episodes, std::int64_t categoryId, const std::set<long>& unloaded = {},
                                 const std::set<long>& failed = {});

// The album the devserver gives for `parameters` (null when none came), its episode list filled up to
// `videoNum` with placeholders (empty gvid) as the player keeps the pages it has not requested yet.
QVDetailsItemsModelPtr loadAlbum(const std::map<std::string, nlohmann::json>& parameters);

// Whether an episode button shows the playing look (the "正在播放三角" corner).
bool showsPlayingMark(const QVEpisodeBaseButtonPtr& button);

// Collects what the UI stand-in reports as misuse (a table update that does not add up) while it lives.
class DiagnosticsRecorder {
  public:
    DiagnosticsRecorder();
    ~DiagnosticsRecorder();
    std::vector<std::string> reports;

  private:
    std::function<void(const std::string&)> previous_;
};

}  // namespace detail_test
