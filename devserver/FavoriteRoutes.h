#pragma once
// The devserver's stand-in for the favourites service. Each user has its own favourites, seeded from
// fixtures/user/favorites.json ("seed": the entries every user starts with; "catalogue": title, picture and
// category of ids that an add may name) and changed by these routes, each needing the "token" of a session
// the user service holds (the query's, or the batch body's):
//   /tovik/checkcollection  "id" + "type": data.existing 0 when held, 1 when not
//   /tovik/addcollection    "type" with "aid" (album, else "vid"), "vid" (video) or "tid" (topic); code "0",
//                           or "20001" when already held
//   /tovik/removecollection "id" + "type"; code "0", or "00002" when not held
//   /tovik/batchcollection  POST JSON {"data":[{"type","relatedId",...}], "token"}; removes them, code "0"
//   /tovik/collectionlist   "start" + "limit": a page of the favourites, newest first
//   /tovik/collectionidlist status "200" and the album ids held
// Any other token, or none, is answered with code "100005" (login expired), as the service refuses an
// ended session.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
struct Request;
}

class FavoriteRoutes {
  public:
    // `userOf` gives the user id of a session token, none when the user service holds no such session.
    using UserOfToken = std::function<std::optional<std::string>(const std::string& token)>;
    FavoriteRoutes(std::filesystem::path fixturesDir, UserOfToken userOf);
    ~FavoriteRoutes();

    // Fills status and body when the request is one of these routes; false for any other request.
    bool reply(const httplib::Request& req, int& status, std::string& body);

  private:
    struct State;
    std::filesystem::path fixturesDir_;
    UserOfToken userOf_;
    std::mutex mutex_;
    std::unique_ptr<State> state_;
};
