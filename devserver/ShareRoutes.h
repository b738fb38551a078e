#pragma once
// The devserver's stand-in for the share report service:
//   /tovik/addshare  a report; it must carry every report key (vid, type, bucket, seid, source, rid, tid,
//                    aid; empty values allowed) with a number for "type", and "cid" only as a number other
//                    than 0. Kept and answered with code "0"; anything else is answered 400 and not kept.
//   /dev/shares      the reports kept, oldest first: one object of exactly the report keys each carried
//                    (the common parameters left out), so a test or script can check the exact keys.

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
}

class ShareRoutes {
  public:
    // Fills status and body when the request is one of these routes; false for any other request.
    bool reply(const httplib::Request& req, int& status, std::string& body);

  private:
    std::mutex mutex_;
    std::vector<nlohmann::json> reports_;
};
