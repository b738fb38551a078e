/*
 * Carries piece messages to and from one peer over either a client it dials itself or a connection
 * the peer opened. An active session gets its client in open(), while a passive one has its
 * connection and the peer's identity from construction on. Sending a message also records the
 * pieces it requests, and takeAnswered later uses up those records to sort wanted responses from
 * unasked ones. The manager is held by raw pointer and must outlive the session's use of it.
 */
#include "engine/protocols/websocket/WebSocketSession.h"

#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/protocols/base/Message.h"
#include "engine/protocols/websocket/WebSocketManager.h"
#include "engine/protocols/websocket/WebSocketPacket.h"
#include "engine/transport/websocket/WebSocketClient.h"
#include "engine/transport/websocket/WebSocketConnection.h"

namespace protocol::websocket {

using core::common::Log;

Session::Session(Manager* manager, const std::string& peerId, const std::string& addressText, uint16_t port)
    : base::Session(manager, peerId), remoteIp(addressText), remotePort(port), owner_(manager) {
    address = core::common::format("%s:%u", addressText.c_str(), static_cast<unsigned>(port));
}

// `accepted` must not be null, as its endpoint, headers and query are read right away.
Session::Session(Manager* manager, const std::string& peerId,
                 const std::shared_ptr<core::tarnel::WebSocketConnection>& accepted)
    : base::Session(manager, peerId), passive(true), connection(accepted), owner_(manager) {
    address = accepted->remoteEndpoint;
    readIdentity(accepted->headers, accepted->query);
}

Session::~Session() {
    Session::close();
}

// For an active session true means only that connecting was started; the manager, passed as the
// client's listener, hears of the outcome. The handshake headers must be set before connect() is
// called.
bool Session::open() {
    if (passive)
        return true;
    client = std::make_shared<core::tarnel::WebSocketClient>(owner_->ioService, owner_);
    client->name = "session";
    owner_->setHandshakeHeaders(client->requestHeaders);
    client->connect(core::common::format("ws://%s:%u%s", remoteIp.c_str(), static_cast<unsigned>(remotePort),
                                         kExchangePath));
    return true;
}

// Each pointer is moved to a local before its close() runs, so a call coming back into this
// session finds it already disconnected, and the local keeps the object alive meanwhile. Calling
// close() twice does no harm.
bool Session::close() {
    if (connection) {
        auto closing = std::move(connection);
        connection.reset();
        closing->close();
    }
    if (client) {
        auto closing = std::move(client);
        client.reset();
        closing->close();
    }
    return true;
}

bool Session::sendMessage(const base::Message& message) {
    for (const auto& request : message.requests) {
        // A negative piece id is a cancel. After asking for 5 and 6, cancelling and asking for 7,
        // the asked set holds 7 and the cancelled set 5 and 6; the next cancel leaves only 7 in
        // the cancelled set. Requests are handled in list order, so a cancel also covers those
        // before it in the same message.
        if (request.pieceId < 0) {
            // Answers already on their way stay acceptable until the next cancel.
            cancelled_ = std::move(asked_);
            // A moved-from set has unspecified contents, so it is emptied explicitly.
            asked_.clear();
        } else {
            // Recorded before sending and kept even if the send fails. Asking twice for one piece
            // leaves a single entry, good for one answer.
            asked_.emplace(request.pieceType, request.pieceId);
        }
    }
    return sendBinary(Packet::encode(0, message, exchangeUrls));
}

bool Session::isConnected() const {
    if (passive)
        return connection && connection->isOpen();
    return client && client->isOpen();
}

// A passive session whose connection is gone falls through to `client`, which open() leaves null
// for it, and so returns false.
bool Session::sendBinary(const std::string& bytes) {
    if (passive && connection)
        return connection->send(true, bytes);
    return client && client->send(true, bytes);
}

bool Session::sendJson(const json::Value& value) {
    if (passive && connection)
        return connection->sendJson(value);
    return client && client->sendJson(value);
}

void Session::readIdentity(const std::map<std::string, std::string>& headers,
                           const std::map<std::string, std::string>& query) {
    // A header that is present wins even when empty; the fallback text is used only if both maps
    // lack the item.
    auto take = [&](const char* header, const char* queryName, const char* absent) {
        if (auto found = headers.find(header); found != headers.end())
            return found->second;
        if (auto found = query.find(queryName); found != query.end())
            return found->second;
        return std::string(absent);
    };
    remoteClientId = take("x-mtep-client-id", "xMtepClientId", "");
    const std::string hardware = take("x-mtep-hardware-platform", "xMtepHardwarePlatform", "-");
    const std::string module = take("x-mtep-client-module", "xMtepClientModule", "-");
    const std::string version = take("x-mtep-client-version", "xMtepClientVersion", "NaN");
    // With nothing announced this becomes "-/--NaN".
    peerType = hardware + "/" + module + "-" + version;
    description = peerType;
    businessParams.clear();
    std::vector<std::string> pairs;
    core::common::splitChar(take("x-mtep-business-params", "xMtepBusinessParams", ""), pairs, '&', -1, true,
                            -1);
    for (const auto& pair : pairs) {
        // Only the first '=' splits, so "a=b=c" stores "b=c" under "a". A key without '=' gets an
        // empty value, and a repeated key keeps its last one.
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            businessParams[pair] = std::string();
        else
            businessParams[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
}

// An active session must have been given the peer's identity through readIdentity first; until
// then the remote id is empty and does not match a real name.
bool Session::checkSameClient(const std::string& groupId) const {
    if (remoteClientId != name) {
        Log::trace(
            "protocol::websocket::Session(%d)::Check same client failed, remote peer id not match(%s/%s)",
            __LINE__, remoteClientId.c_str(), name.c_str());
        return false;
    }
    auto found = businessParams.find("p2pGroupId");
    if (found == businessParams.end()) {
        Log::trace(
            "protocol::websocket::Session(%d)::Check same client failed, id(%s), remote business p2p group "
            "id not "
            "found",
            __LINE__, name.c_str());
        return false;
    }
    if (found->second == groupId)
        return true;
    Log::trace(
        "protocol::websocket::Session(%d)::Check same client failed, id(%s), remote business p2p group id "
        "not "
        "match(%s/%s)",
        __LINE__, name.c_str(), found->second.c_str(), groupId.c_str());
    return false;
}

// Negative ids pass through untouched. Each accepted answer erases its record, so with only piece
// 5 asked, responses 5, 5 and 9 of that type leave one and return 2. The cancelled set is
// consulted only when the asked set has no match.
size_t Session::takeAnswered(base::Message& message) {
    size_t before = message.responses.size();
    std::erase_if(message.responses, [this](const base::MessageResponse& response) {
        if (response.pieceId < 0)
            return false;
        const std::pair<int32_t, int64_t> key{response.pieceType, response.pieceId};
        return asked_.erase(key) == 0 && cancelled_.erase(key) == 0;
    });
    return before - message.responses.size();
}

}  // namespace protocol::websocket
