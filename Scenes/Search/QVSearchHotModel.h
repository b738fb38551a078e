#pragma once
// The hot search words of the process, newest reply only, and the hot-list request that refills them
// ("/tovik/toplist" on the "search" host). The history panel starts a request whenever it is built.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Error;
class URLSessionDataTask;

struct QVSearchHotModel {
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

    // Sends the request; a JSON reply replaces the hot list whatever its status, then the handler runs with
    // no error. A transport failure or a reply that is not JSON leaves the list and hands on an error.
    void startRequest(std::function<void(std::shared_ptr<Error>)> handler);
};
