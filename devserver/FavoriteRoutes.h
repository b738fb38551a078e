#pragma once
// The devserver's stand-in for the favourites service. Each token has its own favourites, seeded from
// fixtures/user/favorites.json ("seed": the entries every user starts with; "catalogue": title, picture and
// category of ids that an add may name) and changed by these routes, each needing a non-empty "token":
//   /tovik/checkcollection  "id" + "type": data.existing 0 when held, 1 when not
//   /tovik/addcollection    "type" with "aid" (album, else "vid"), "vid" (video) or "tid" (topic); code "0",
//                           or "20001" when already held
//   /tovik/removecollection "id" + "type"; code "0", or "00002" when not held
//   /tovik/batchcollection  POST JSON {"data":[{"type","relatedId",...}], "token"}; removes them, code "0"
//   /tovik/collectionlist   "start" + "limit": a page of the favourites, newest first
//   /tovik/collectionidlist status "200" and the album ids held
// A request without a token is answered with code "100005" (login expired).

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
}

class FavoriteRoutes {
  public:
    explicit FavoriteRoutes(std::filesystem::path fixturesDir);
    ~FavoriteRoutes();

    // Fills status and body when the request is one of these routes; false for any other request.
    bool reply(const httplib::Request& req, int& status, std::string& body);

  private:
    struct State;
    std::filesystem::path fixturesDir_;
    std::mutex mutex_;
    std::unique_ptr<State> state_;
};
