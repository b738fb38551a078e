#pragma once
// The live catalogue's stand-in. "/tovik/livehall" answers fixtures/tovik/live/hall.json;
// "/tovik/livechannellist?cid=&date=" answers the channel rows of fixtures/tovik/live/channels.json for
// cid 4, and for any other cid the rows of fixtures/tovik/live/list-<cid>.json under the page titles of
// the day before, the day and the day after a "yyyyMMdd" date (the month alone for "yyyyMM");
// "/tovik/livestream?channelId=" answers the streams listed for that channel in
// fixtures/tovik/live/streams.json ("default" for any other). "{{today}}" and "{{tomorrow}}" in the
// fixtures become those days as "yyyy-MM-dd" in local time, "{{host}}" the server's address.

#include <filesystem>
#include <string>

namespace httplib {
struct Request;
}

// True when the request was one of the live routes; `status` and `body` then hold the reply.
bool liveRouteReply(const std::filesystem::path& fixturesDir, const httplib::Request& req, int& status,
                    std::string& body);
