#pragma once
// The local server's front for real-time channels: answers RTSP (OPTIONS, DESCRIBE, SETUP, PLAY,
// TEARDOWN) over the local port with the stream going out as RTP over UDP, and progressive "/stream"
// requests. Keeps the table of RTSP sessions; a session answers to the connection that set it up and
// to any loopback connection that names it, and lives until its TEARDOWN or until its player has sent
// no RTCP report for 5 s, whatever becomes of its connections. Runs on the service thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace core::tarnel {
class HttpConnection;
}

namespace logic::base {
class Channel;
class Manager;
}  // namespace logic::base

namespace logic::stream {
class RTPOut;
}

namespace core::entrance {

class HlsServer;

class RTSPServerFilter {
  public:
    using Request = std::shared_ptr<core::tarnel::HttpConnection>;

    // Each session holds two UDP sockets, a port pair and its output's packet queue: a SETUP that would
    // make more than these gets 453.
    static constexpr size_t kMaxSessionsPerConnection = 4;
    static constexpr size_t kMaxSessions = 16;

    RTSPServerFilter(HlsServer& owner, logic::base::Manager& manager);
    // Detaches every RTP output from its channel.
    ~RTSPServerFilter();

    bool onRTSPRequest(const Request& request);
    bool onStreamRequest(const Request& request);
    bool onChannelDataComplete(const std::shared_ptr<logic::base::Channel>& channel);
    // Ends the sessions whose player went silent.
    void checkDetachedSessions();

    size_t sessionCount() const { return sessions_.size(); }

    // {stream id (-1 when none), channel id} of a stream path ".../<channel>_<stream>".
    static std::pair<int, std::string> parseStreamPath(const std::string& path);
    // What a SETUP's Transport header asks for: Unsupported without "unicast" and "client_port", Invalid
    // when its client ports are no ascending pair of ports; else the client's RTP port.
    enum class TransportFit { Ports, Unsupported, Invalid };
    static TransportFit parseTransport(const std::string& transport, uint16_t& rtpPort);

  private:
    struct Session {
        std::shared_ptr<logic::stream::RTPOut> output;
        // The connection that set the session up.
        std::weak_ptr<core::tarnel::HttpConnection> owner;
        // The last other connection that named it, as a player that goes on over a second one does.
        std::weak_ptr<core::tarnel::HttpConnection> user;
    };
    using Sessions = std::map<std::string, Session>;
    enum class SessionEnd { Teardown, Expired };

    std::shared_ptr<logic::base::Channel> openRequestChannel(const Request& request);
    bool onRTSPSetup(const Request& request, std::map<std::string, std::string>& headers);
    void logRequestDetail(const Request& request) const;
    static std::string newSessionId();
    // Whether the request may play, set up or tear down the session it names.
    static bool mayUse(const Session& session, const Request& request);
    // Remembers a connection other than the owner that went on with the session.
    static void noteUser(Session& session, const Request& request);
    // Closes the session, detaches its output from the channel and forgets it.
    Sessions::iterator endSession(Sessions::iterator session, SessionEnd why);
    void endExpiredSessions();
    // Marks the connections that set up or went on with a playing session as controlling a stream, so
    // that the server does not take them for idle when it needs room; clears the mark of the others.
    void markControlConnections();
    // Whether a new session for the request stays within the bounds; answers 453 when not.
    bool admitsSession(const Request& request, std::map<std::string, std::string>& headers);

    HlsServer& owner_;
    logic::base::Manager& manager_;
    Sessions sessions_;
    std::vector<std::weak_ptr<core::tarnel::HttpConnection>> controlConnections_;
};

}  // namespace core::entrance
