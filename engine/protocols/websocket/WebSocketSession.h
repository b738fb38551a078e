#pragma once
// One WebSocket peer of a channel: an active session that connects to the peer's share server, or a
// passive one made on a connection the peer opened to ours. It carries piece messages as packets,
// reads what the peer says about itself in the handshake, and keeps the pieces asked of the peer so
// that answers nobody asked for can be told apart.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/protocols/base/Session.h"

namespace json {
class Value;
}

namespace core::tarnel {
class WebSocketClient;
class WebSocketConnection;
}  // namespace core::tarnel

namespace protocol::websocket {

class Manager;

class Session : public base::Session {
  public:
    // The path of every peer's share server.
    static constexpr const char* kExchangePath = "/mtep-exchange-connection";

    // Active: reaches the peer at `address`:`port` once opened.
    Session(Manager* manager, const std::string& peerId, const std::string& address, uint16_t port);
    // Passive: on a connection already upgraded; reads the peer's identity from its request.
    Session(Manager* manager, const std::string& peerId,
            const std::shared_ptr<core::tarnel::WebSocketConnection>& connection);
    ~Session() override;

    bool open() override;
    bool close() override;
    bool sendMessage(const base::Message& message) override;
    bool isConnected() const override;

    bool sendBinary(const std::string& bytes);
    bool sendJson(const json::Value& value);
    // Takes the peer's client id, client text and business parameters from its handshake headers
    // (lower-case names) or, for each item the headers lack, from the query values.
    void readIdentity(const std::map<std::string, std::string>& headers,
                      const std::map<std::string, std::string>& query);
    // The peer is the one this session was made for and belongs to the P2P group `groupId`.
    bool checkSameClient(const std::string& groupId) const;
    // Removes from `message` the responses to pieces never asked of this peer and returns how many it
    // removed; pieces asked before a cancel are still taken until the cancel after it.
    size_t takeAnswered(base::Message& message);

    bool passive = false;
    std::string remoteIp;
    uint16_t remotePort = 0;
    std::string remoteClientId;
    std::shared_ptr<core::tarnel::WebSocketClient> client;
    std::shared_ptr<core::tarnel::WebSocketConnection> connection;
    // URLs the session's packets carry; nothing fills it.
    std::vector<std::string> exchangeUrls;
    std::map<std::string, std::string> businessParams;

  private:
    Manager* owner_;
    // Pieces asked of the peer and not yet answered, by piece type and id.
    std::set<std::pair<int32_t, int64_t>> asked_;
    // Those asked before the last cancel.
    std::set<std::pair<int32_t, int64_t>> cancelled_;
};

}  // namespace protocol::websocket
