#pragma once
// The remote support console session: on request of the application it opens a WebSocket to the
// maker's console service, asks for a session, answers the waiting API requests with the session's
// state and service number, and then sends a gzip-compressed report every few seconds until the
// session expires, is stopped or the socket closes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/front/json/Value.h"
#include "engine/transport/Clock.h"
#include "engine/transport/websocket/WebSocketClientListener.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {
class Enviroment;
class HttpConnection;
class WebSocketClient;
}  // namespace core::tarnel

namespace tools::collector {

// Fills a support report: given the report options, an empty object and the time stamp of the last
// log line already reported (which it may advance).
class SupportCallback {
  public:
    virtual void fillReport(const json::Value& options, json::Value& report, int64_t& lastLogTime) = 0;

  protected:
    ~SupportCallback() = default;
};

class SupportSession : public core::tarnel::WebSocketClientListener,
                       public std::enable_shared_from_this<SupportSession> {
  public:
    static constexpr int32_t kNoSession = 14;
    static constexpr int32_t kTooManyRedirects = 4;
    static constexpr int32_t kClosedBeforeSession = 12;
    static constexpr int32_t kMaxRedirects = 6;

    SupportSession(boost::asio::io_context& ioService, const core::tarnel::Enviroment& settings,
                   SupportCallback* callback);
    virtual ~SupportSession();

    bool open(const std::shared_ptr<core::tarnel::HttpConnection>& connection, const json::Value& parameters);
    bool close(bool dropWaiting);
    void getState(json::Value& out) const;

    bool onClientOpened(core::tarnel::WebSocketClient* client, int errorCode) override;
    bool onClientMessage(core::tarnel::WebSocketClient* client, const char* data, size_t size) override;
    bool onClientClosed(core::tarnel::WebSocketClient* client) override;

    // Frame of the console protocol: 4-byte length, JSON header, 4-byte length, payload.
    static std::string packMessage(const json::Value& header, const std::string& payload);
    static bool unpackMessage(const char* data, size_t size, json::Value& header, std::string& payload);
    // "0000000123" from "123": at least 10 characters.
    static std::string makeServiceNumber(const std::string& sessionId);
    // Whether a redirect target stays within the console's domain (same host, or a host under the
    // console host's parent domain), over ws://.
    static bool isConsoleHost(const std::string& consoleUrl, const std::string& target);
    // Masks credentials (tokens, keys, signatures, passwords, user ids) anywhere in a report.
    static void scrubCredentials(json::Value& value);

    const std::string& getUrl() const { return url; }
    int32_t getErrorCode() const { return errorCode; }
    int32_t getRedirects() const { return redirects; }
    int64_t getTotalSubmitTimes() const { return totalSubmitTimes; }

  private:
    enum TimerKind { kReport = 0, kClose = 1, kRedirect = 2 };

    void connect(const std::string& target);
    void replyWaiting();
    void reportLog();
    void schedule(TimerKind kind);
    void onTimer(TimerKind kind);
    void sendCreateSessionRequest();

    int32_t errorCode = kNoSession;
    int32_t reportInterval = 5;
    int32_t redirects = 0;
    int64_t serverTime = 0;
    int64_t expireTime = 0;
    int64_t activeTime = 0;
    int64_t lastPipeLogTime = 0;
    int64_t lastSubmitTime = 0;
    int64_t totalSubmitTimes = 0;
    std::string path = "/vrn-console-connection";
    std::string url;
    std::string redirectTo;
    std::string sessionId;
    std::string serviceNumber;
    json::Value params;
    json::Value options;
    std::unique_ptr<core::tarnel::Timer> timer_;
    boost::asio::io_context& ioService_;
    const core::tarnel::Enviroment& settings_;
    std::vector<std::shared_ptr<core::tarnel::HttpConnection>> waiting;
    std::shared_ptr<core::tarnel::WebSocketClient> client;
    SupportCallback* callback;
};

}  // namespace tools::collector
