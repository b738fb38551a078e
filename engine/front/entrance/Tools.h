#pragma once
// What the local server uses of the engine's tools: the remote support session and the node speed
// test. Neither has a remote end in this build: the support session reports itself closed and the
// speed test has no nodes to measure, so a start is refused.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/front/json/Value.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {
class Enviroment;
class HttpConnection;
}  // namespace core::tarnel

namespace tools::collector {

class SupportCallback {
  public:
    virtual void collectState(const json::Value& params, json::Value& report, int64_t& counter) = 0;

  protected:
    ~SupportCallback() = default;
};

class SupportSession {
  public:
    SupportSession(boost::asio::io_context& ioService, core::tarnel::Enviroment& enviroment,
                   SupportCallback* callback);

    // Answers the request with the session's state.
    void open(const std::shared_ptr<core::tarnel::HttpConnection>& request, const json::Value& params);
    void close(bool clearQueuedLogs);
    void state(json::Value& out) const;

  private:
    bool opened_ = false;
    std::string contact_;
    std::string remarks_;
};

}  // namespace tools::collector

namespace tools::speedtest {

class SpeedTest {
  public:
    explicit SpeedTest(boost::asio::io_context& ioService);

    bool start(int flags, int size, int timeout, int nodes);
    std::string result(const std::string& format) const;
    bool stop();

  private:
    bool running_ = false;
};

}  // namespace tools::speedtest
