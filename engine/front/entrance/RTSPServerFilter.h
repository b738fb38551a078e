#pragma once
// The local server's front for real-time channels: answers RTSP (OPTIONS, DESCRIBE, SETUP, PLAY,
// TEARDOWN) over the local port with the stream going out as RTP over UDP, and progressive "/stream"
// requests. Keeps the table of RTSP sessions. A session's id is its key: only the SETUP that made it
// answers with it and the log never shows it, so the connection that set it up and any loopback
// connection its player hands the id to may use it; once it plays, only the connection that set it up
// may SETUP it again. A session lives until its TEARDOWN or until its player has sent no RTCP report for
// 5 s, whatever becomes of its connections, or, while it was never played, until a new session needs
// its room. Runs on the service thread only.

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
    // make more than these gets 453, unless a session never played gives way to it.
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
        // What the log calls it, in the order sessions were made: the id itself is a key.
        int serial = 0;
        // Whether a PLAY ever left one of its streams playing.
        bool played = false;
    };
    using Sessions = std::map<std::string, Session>;
    enum class SessionEnd { Teardown, Expired, GaveWay };

    std::shared_ptr<logic::base::Channel> openRequestChannel(const Request& request);
    bool onRTSPSetup(const Request& request, std::map<std::string, std::string>& headers);
    void logRequestDetail(const Request& request) const;
    // The log's name for the session the id names, which never shows the id.
    std::string labelOf(const std::string& id) const;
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
    // Whether a new session for the request stays within the bounds, after the oldest session never
    // played has given way when all the room is taken; answers 453 when not.
    bool admitsSession(const Request& request, std::map<std::string, std::string>& headers);
    static bool isPlaying(const Session& session);

    HlsServer& owner_;
    logic::base::Manager& manager_;
    Sessions sessions_;
    int lastSerial_ = 1000;
    std::vector<std::weak_ptr<core::tarnel::HttpConnection>> controlConnections_;
};

}  // namespace core::entrance
