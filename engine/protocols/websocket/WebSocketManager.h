#pragma once
// The WebSocket peer manager of a channel's node pool: gives the channel a random peer id, runs the
// share server other peers of the P2P group connect to, registers with the tracker and learns the
// group's peers from it, keeps one session per peer up to the peer limit, and hands the channel the
// sessions' opening, closing and piece messages. A peer that answers with pieces nobody asked it for
// or with pieces that fail verification is cut off for half an hour.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "engine/protocols/base/Manager.h"
#include "engine/protocols/base/Message.h"
#include "engine/tools/port-mapping/MapInfo.h"
#include "engine/transport/http/HttpDownloaderListener.h"
#include "engine/transport/websocket/WebSocketClientListener.h"
#include "engine/transport/websocket/WebSocketConnectionListener.h"
#include "engine/transport/websocket/WebSocketServer.h"

namespace json {
class Value;
}

namespace tools::upnp {
class MapService;
}

namespace protocol::websocket {

class Manager;
class Session;

// One known peer of the group, from the tracker or from a connection it made to us.
class Peer : public std::enable_shared_from_this<Peer> {
  public:
    Peer();
    virtual ~Peer() = default;

    // Copies a tracker "peerlist" entry.
    void updateFromTracker(const json::Value& entry);
    // Connected and heard from within 60 s, or connecting within `timeout` microseconds.
    bool isAlive(int64_t now, int64_t timeout) const;
    // "ws://userIp:userPort/mtep-exchange-connection?inIp=..&inPort=..&peerId=.."
    std::string exchangeUrl() const;
    // Fewer connects first, then fewer closes, then the random tie-break.
    static bool connectOrder(const std::shared_ptr<Peer>& a, const std::shared_ptr<Peer>& b);

    int32_t protocol = 0;
    int32_t weight = 0;
    int32_t termid = 0;
    std::string peerId;
    std::string userIp;
    std::string innerIp;
    uint16_t userPort = 0;
    uint16_t innerPort = 0;
    bool listed = false;
    int64_t activeTime = 0;
    int64_t connectTime = 0;
    int64_t exchangeTime = 0;
    bool idFromQuery = false;
    int32_t connectCount = 0;
    int32_t closeCount = 0;
    int32_t tieBreak;
    bool connecting = false;
    std::shared_ptr<Session> session;
};

// The share server: accepted connections report to the manager.
class Server : public core::tarnel::WebSocketServer, public std::enable_shared_from_this<Server> {
  public:
    Server(boost::asio::io_context& ioService, Manager* manager);
    ~Server() override;

    Manager* manager;
};

class Manager : public base::Manager,
                public core::tarnel::HttpDownloaderListener,
                public core::tarnel::WebSocketClientListener,
                public core::tarnel::WebSocketConnectionListener,
                public tools::upnp::MapEventListener {
  public:
    static constexpr int32_t kTrackerTimer = 1;
    static constexpr int32_t kCheckTimer = 2;
    static constexpr int32_t kDeferTimer = 3;
    static constexpr const char* kTrackerTag = "websocket::tracker";

    Manager(boost::asio::io_context& ioService, base::Pool& pool, base::EventListener* listener);
    // Closes first.
    ~Manager() override;

    void onTimer(int32_t timerId, base::Timer& timer, int error) override;
    bool open() override;
    bool close() override;

    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* downloader) override;
    bool onClientOpened(core::tarnel::WebSocketClient* client, int errorCode) override;
    bool onClientMessage(core::tarnel::WebSocketClient* client, const char* data, size_t size) override;
    bool onClientClosed(core::tarnel::WebSocketClient* client) override;
    bool onConnectionOpened(core::tarnel::WebSocketConnection* connection) override;
    bool onConnectionClosed(core::tarnel::WebSocketConnection* connection) override;
    bool onConnectionMessage(core::tarnel::WebSocketConnection* connection, const char* data,
                             size_t size) override;
    void onMapResult(const tools::upnp::MapInfo& info, bool success) override;

    // The seven "X-MTEP-" values this peer announces in its handshakes.
    void setHandshakeHeaders(std::map<std::string, std::string>& headers) const;
    // The same values as the identity JSON object.
    json::Value identityJson() const;
    void queryTracker();
    void checkPeers();
    // Makes room in a full peer table for a peer the tracker offers: forgets the known peer that is
    // neither connected nor connecting, tried the most; false when every known peer is alive or untried.
    // Without it a table filled with peers that left or cannot be reached keeps out the ones that can.
    bool forgetLapsedPeer();

    std::shared_ptr<core::tarnel::HttpDownloader> trackerDownloader;
    std::shared_ptr<Server> shareServer;
    std::map<std::string, std::shared_ptr<Peer>> peers;
    std::list<std::shared_ptr<Peer>> acceptedPeers;
    std::list<std::shared_ptr<Peer>> rejectedPeers;
    std::unique_ptr<base::Timer> trackerTimer;
    std::unique_ptr<base::Timer> checkTimer;
    std::unique_ptr<base::Timer> deferTimer;
    // Where the share server listens: the engine's peer address, every address unless configured.
    std::string shareAddress;
    std::string localIp;
    std::string publicIp;
    std::string trackerServerName;
    base::Message exchangeMessage;
    std::shared_ptr<tools::upnp::MapService> mapService;
    tools::upnp::MapInfo mapInfo;
    std::string exchangePacket;
    bool opened = false;
    bool mapping = false;
    int64_t connectTimeout = 10000000;
    int64_t trackerRequestTime = 0;
    bool registerOnReply = true;
    bool registered = false;
    int32_t sessionCount = 0;
    // The port asked for; the server writes the port it bound into it.
    uint32_t sharePort = 1443;
    int32_t mappedPort = 0;
    int32_t trackerInterval = 30;
    int32_t mapCount = 0;
    // Peers cut off for sending pieces nobody asked them for or that failed verification, with the
    // time they were cut off; they are neither connected to nor accepted again while listed. The list
    // forgets a peer after `droppedPeerMemory` microseconds, and its oldest entries beyond
    // `maxDroppedPeers`, so peers making up new ids cannot grow it without end.
    std::map<std::string, int64_t> droppedPeers;
    int64_t droppedPeerMemory = 1800000000;
    size_t maxDroppedPeers = 1024;
    // Pieces of those peers thrown away, and their bytes; none of them reached the channel.
    int64_t droppedPieces = 0;
    int64_t droppedBytes = 0;
    // Packets a peer sent that did not decode whole.
    int64_t incompletePackets = 0;

  private:
    void onTrackerTimer();
    bool handleTrackerReply(const std::shared_ptr<core::tarnel::HttpDownloader>& downloader);
    void mapPort();
    void connect(const std::shared_ptr<Peer>& peer);
    void closeSession(const std::shared_ptr<Peer>& peer);
    void accept(const std::shared_ptr<Peer>& peer, core::tarnel::WebSocketConnection* connection);
    void announceAccepted();
    void onPeerPacket(const std::shared_ptr<Peer>& peer, const char* data, size_t size, bool active);
    // Checks the pieces of a peer's message; false, with the offending pieces counted, when the peer
    // must be cut off.
    bool screenResponses(Session& session, base::Message& message);
    bool verifyPiece(const base::MessageResponse& response) const;
    void dropPeer(const std::shared_ptr<Peer>& peer);
    void pruneDroppedPeers(int64_t now);
    void reportClose(const std::shared_ptr<Peer>& peer);
    void rebuildExchangePacket();
    void sendExchangePacket(const std::shared_ptr<Peer>& peer, bool force);
    std::shared_ptr<Peer> findByClient(const core::tarnel::WebSocketClient* client) const;
    std::shared_ptr<Peer> findByConnection(const core::tarnel::WebSocketConnection* connection) const;
    void writeNodeCount();
    const char* channelName() const;
    const std::string& groupId() const;
};

}  // namespace protocol::websocket
