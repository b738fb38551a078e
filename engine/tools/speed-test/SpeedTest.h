#pragma once
// Measures how fast this device downloads from the content nodes the GSLB service recommends: asks for
// a node list, downloads from the nodes one after the other under a time limit, and keeps per-node
// results readable at any time as JSON or XML. One run at most is under way.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/transport/Clock.h"
#include "engine/transport/http/HttpDownloaderListener.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {
class Enviroment;
class HttpDownloader;
}  // namespace core::tarnel

namespace tools::speedtest {

struct TestCase {
    std::string gone;
    std::string name;
    std::string extra1, extra2, extra3;
    std::string url;
    uint64_t speed = 0;
    int64_t bytes = 0;
    bool failed = false;
    int32_t phase = 0;  // 0 waiting, 1 testing, 2 done, 3 timed out
    int32_t size = 0;
    int32_t utime = 0;
    std::string result;
    int64_t startTime = 0;
    int64_t endTime = 0;
};

// The node list the service answers: where the device is, and the nodes to test.
struct NodeList {
    std::string host, geo, ipstart, ipend, desc;
    std::vector<TestCase> cases;
};

class SpeedTest : public core::tarnel::HttpDownloaderListener,
                  public std::enable_shared_from_this<SpeedTest> {
  public:
    SpeedTest(boost::asio::io_context& ioService, const core::tarnel::Enviroment& settings,
              core::tarnel::Clock& clock = core::tarnel::Clock::steady());
    virtual ~SpeedTest();

    bool start(int32_t size, int32_t timeout, int32_t node);
    bool stop();
    // "json" gives the JSON result, anything else the XML one.
    std::string result(const std::string& format);

    bool onHttpDownloadData(core::tarnel::HttpDownloader* client) override;
    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override;

    // Reads the service's XML answer; false when it is no XML document with a root element.
    static bool parseNodeList(const std::string& body, NodeList& list);

    const std::vector<TestCase>& getCases() const { return cases; }
    int32_t getStatus() const { return status; }
    bool isRunning() const { return running; }

  private:
    void requestNodeList();
    void onNodeListTimeout();
    void readNodeList(const std::string& body);
    void startNextTest(int32_t n);
    void onCaseTimeout();
    void cancelRequest(const char* reason);
    void armTimer(int64_t milliseconds, void (SpeedTest::*handler)());
    void updateLiveSpeeds();
    std::string resultJson();
    std::string resultXml();

    boost::asio::io_context& ioService_;
    const core::tarnel::Enviroment& settings_;
    std::unique_ptr<core::tarnel::Timer> timer_;
    std::shared_ptr<core::tarnel::HttpDownloader> downloader;
    std::vector<TestCase> cases;
    std::string host, geo, ipstart, ipend, desc;
    int32_t status = -2;
    int32_t size = 0;
    int32_t nodeLimit = 0;
    int32_t current = 0;
    int32_t timeout = 0;
    int32_t listTimeout = 10000;
    bool running = false;
    std::string listUrl;
};

}  // namespace tools::speedtest
