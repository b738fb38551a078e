#pragma once
// The hot search words of the process, newest reply only, and the hot-list request that refills them
// ("/tovik/toplist" on the "search" host). The history panel starts a request whenever it is built.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Error;
class URLSessionDataTask;

struct QVSearchHotModel {
    // The most words kept from a reply, in its order: 25 rows of the panel, more than a screen shows. A
    // service that sent thousands would otherwise make as many buttons of one block.
    static constexpr std::size_t kMaxWords = 50;
    std::vector<std::string> hotListArray;
    static QVSearchHotModel& shared();
};

class QVSearchHotListRequest {
  public:
    QVSearchHotListRequest();

    std::shared_ptr<URLSessionDataTask> request;
    std::string urlHead;
    // Replaces the common "city" parameter when set.
    std::optional<std::string> city;

    // Sends the request; a JSON reply replaces the hot list (its first kMaxWords words) whatever its status,
    // then the handler runs with
    // no error. A transport failure or a reply that is not JSON leaves the list and hands on an error.
    void startRequest(std::function<void(std::shared_ptr<Error>)> handler);
};
