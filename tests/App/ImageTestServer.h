#pragma once
// A picture server on 127.0.0.1 for the image loader tests: "/png/<w>x<h>" answers a PNG header of that
// size, "/picture/<png|jpeg>/<w>x<h>" a whole picture of that size, "/declared/<png|jpeg>/<w>x<h>" a
// picture of 8 x 8 pixels whose header declares that size, "/text" an HTML page, "/missing" a 404 page. It
// counts requests per path, keeps track of how many replies are in flight at once, and can hold every reply
// at a gate until the test opens it.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

class ImageTestServer {
  public:
    ImageTestServer();
    ~ImageTestServer();

    std::string url(const std::string& path) const;
    int requestCount(const std::string& path) const;
    int totalRequests() const;
    int maxInFlight() const;
    int inFlight() const;

    void closeGate();
    void openGate();

    static std::string pngBytes(int width, int height);

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable gateChanged_;
    bool gateOpen_ = true;
    bool stopping_ = false;
    std::map<std::string, int> counts_;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
};
