#include "engine/protocols/websocket/WebSocketManager.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "engine/front/common/Log.h"
#include "engine/front/common/NetworkHelper.h"
#include "engine/front/common/Text.h"
#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/EventListener.h"
#include "engine/protocols/base/Pool.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/websocket/WebSocketPacket.h"
#include "engine/protocols/websocket/WebSocketSession.h"
#include "engine/tools/port-mapping/MapService.h"
#include "engine/transport/Context.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"
#include "engine/transport/http/HttpDownloader.h"
#include "engine/transport/playlist/MetaData.h"
#include "engine/transport/websocket/WebSocketClient.h"
#include "engine/transport/websocket/WebSocketConnection.h"

namespace protocol::websocket {

using core::common::format;
using core::common::Log;

namespace {

constexpr int64_t kWsAliveWindow = 60000000;
constexpr int64_t kWsReconnectDelay = 60000000;
constexpr int64_t kWsExchangeInterval = 10000000;
constexpr int32_t kWsCheckMilliseconds = 5000;
constexpr int32_t kWsDeferMilliseconds = 10;

// Peer ids and connect tie-breaks come from the system's cryptographic source, so that no peer can
// predict another's id.
void wsSecureRandomBytes(uint8_t* out, size_t size) {
    if (RAND_bytes(out, static_cast<int>(size)) == 1)
        return;
    std::random_device device;
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(device());
}

std::string wsNewPeerId() {
    uint8_t bytes[16];
    wsSecureRandomBytes(bytes, sizeof(bytes));
    std::string id;
    for (uint8_t byte : bytes)
        id += format("%02x", static_cast<unsigned>(byte));
    return id;
}

int32_t wsRandomTieBreak() {
    uint8_t bytes[4];
    wsSecureRandomBytes(bytes, sizeof(bytes));
    return static_cast<int32_t>(
        ((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3]) &
        0x7FFFFFFF);
}

bool wsIsLoopbackAddress(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

bool wsIsWildcardAddress(const std::string& address) {
    return address.empty() || address == "0.0.0.0" || address == "::";
}

}  // namespace

Peer::Peer() : tieBreak(wsRandomTieBreak()) {}

void Peer::updateFromTracker(const json::Value& entry) {
    peerId = core::common::toLower(entry["peerid"].asString());
    protocol = entry["protocol"].asInt();
    weight = entry["weight"].asInt();
    termid = entry["termid"].asInt();
    userIp = entry["userip"].asString();
    userPort = static_cast<uint16_t>(entry["pport"].asUInt());
    innerIp = entry["inip"].asString();
    innerPort = static_cast<uint16_t>(entry["inport"].asUInt());
}

bool Peer::isAlive(int64_t now, int64_t timeout) const {
    if (!session)
        return false;
    if (session->isConnected())
        return now < activeTime + kWsAliveWindow;
    return connecting && now < activeTime + timeout;
}

std::string Peer::exchangeUrl() const {
    return format("ws://%s:%u%s?inIp=%s&inPort=%u&peerId=%s", userIp.c_str(), static_cast<unsigned>(userPort),
                  Session::kExchangePath, innerIp.c_str(), static_cast<unsigned>(innerPort), peerId.c_str());
}

bool Peer::connectOrder(const std::shared_ptr<Peer>& a, const std::shared_ptr<Peer>& b) {
    if (a->connectCount != b->connectCount)
        return a->connectCount < b->connectCount;
    if (a->closeCount != b->closeCount)
        return a->closeCount < b->closeCount;
    return a->tieBreak < b->tieBreak;
}

Server::Server(boost::asio::io_context& ioService, Manager* owner)
    : core::tarnel::WebSocketServer("share", ioService, owner), manager(owner) {}

Server::~Server() = default;

Manager::Manager(boost::asio::io_context& io, base::Pool& owner, base::EventListener* eventListener)
    : base::Manager(io, &owner, eventListener, base::kProtocolWebsocket, owner.clock),
      shareServer(std::make_shared<Server>(io, this)),
      trackerTimer(std::make_unique<base::Timer>(io, owner.clock)),
      checkTimer(std::make_unique<base::Timer>(io, owner.clock)),
      deferTimer(std::make_unique<base::Timer>(io, owner.clock)),
      mapService(std::make_shared<tools::upnp::MapService>(io, this)) {}

Manager::~Manager() {
    Manager::close();
}

const char* Manager::channelName() const {
    return pool->metaData.channelName.c_str();
}

const std::string& Manager::groupId() const {
    return pool->metaData.p2pGroupId;
}

void Manager::writeNodeCount() {
    pool->context.websocketTotalNodeCount = static_cast<int32_t>(peers.size());
}

void Manager::onTimer(int32_t timerId, base::Timer& timer, int error) {
    if (error != 0)
        return;
    if (timerId == kTrackerTimer && &timer == trackerTimer.get()) {
        onTrackerTimer();
    } else if (timerId == kCheckTimer && &timer == checkTimer.get()) {
        if (!opened)
            return;
        checkPeers();
        armTimer(kCheckTimer, *checkTimer, kWsCheckMilliseconds);
    } else if (timerId == kDeferTimer && &timer == deferTimer.get()) {
        announceAccepted();
    }
}

bool Manager::open() {
    auto& context = pool->context;
    opened = true;
    if (!mapService)
        mapService = std::make_shared<tools::upnp::MapService>(ioService, this);
    peerId = wsNewPeerId();
    if (context.hbInterval > 0)
        trackerInterval = context.hbInterval;
    const std::string& listen = pool->enviroment.peerListenAddress;
    shareAddress = listen.empty() ? "0.0.0.0" : listen;
    uint16_t port = static_cast<uint16_t>(sharePort);
    shareServer->open(shareAddress, port, true, true);
    sharePort = port;
    if (!wsIsWildcardAddress(shareAddress)) {
        // Peers must reach the address the server listens on, whatever other interfaces exist.
        localIp = shareAddress;
    } else {
        std::vector<core::common::NetworkInterface> interfaces;
        core::common::NetworkHelper::getInterfaces(interfaces);
        for (const auto& item : interfaces) {
            if (item.address.empty())
                continue;
            const std::string ip = item.address.front().getIp();
            if (ip != "255.255.255.255" && ip != "0.0.0.0" && ip != "127.0.0.1")
                localIp = ip;
        }
    }
    // A gateway cannot forward to a server that listens on loopback only.
    if (!wsIsLoopbackAddress(shareAddress))
        mapPort();
    Log::info(
        "protocol::websocket::Manager(%d)::Openning channel(%s), self inner ip(%s), peer id(%s), share "
        "server port(%d) ...",
        __LINE__, channelName(), localIp.c_str(), peerId.c_str(), static_cast<int>(sharePort));
    context.p2pWebsocketPeerId = peerId;
    armTimer(kCheckTimer, *checkTimer, kWsCheckMilliseconds);
    queryTracker();
    return true;
}

bool Manager::close() {
    opened = false;
    trackerTimer->cancel();
    checkTimer->cancel();
    deferTimer->cancel();
    if (trackerDownloader) {
        trackerDownloader->close(true);
        trackerDownloader.reset();
    }
    shareServer->close();
    // A stopped service reports nothing more: a later open starts a new one.
    if (mapService) {
        mapService->stop();
        mapService.reset();
    }
    mapping = false;
    closeSessions();
    acceptedPeers.clear();
    rejectedPeers.clear();
    for (auto& [id, peer] : peers)
        closeSession(peer);
    peers.clear();
    return true;
}

void Manager::setHandshakeHeaders(std::map<std::string, std::string>& headers) const {
    const auto& context = pool->context;
    headers["X-MTEP-Client-Id"] = peerId;
    headers["X-MTEP-Client-Module"] = "VRN";
    headers["X-MTEP-Client-Version"] = format("%d.%d.%d", 1, 0, 22);
    headers["X-MTEP-Protocol-Version"] = "1.0";
    headers["X-MTEP-Business-Params"] =
        format("playType=%s&p2pGroupId=%s", context.playType.c_str(), groupId().c_str());
    headers["X-MTEP-OS-Platform"] = context.osType;
    headers["X-MTEP-Hardware-Platform"] = context.deviceType;
}

json::Value Manager::identityJson() const {
    std::map<std::string, std::string> headers;
    setHandshakeHeaders(headers);
    json::Value out(json::objectValue);
    out["xMtepClientId"] = headers["X-MTEP-Client-Id"];
    out["xMtepClientModule"] = headers["X-MTEP-Client-Module"];
    out["xMtepClientVersion"] = headers["X-MTEP-Client-Version"];
    out["xMtepProtocolVersion"] = headers["X-MTEP-Protocol-Version"];
    out["xMtepBusinessParams"] = headers["X-MTEP-Business-Params"];
    out["xMtepOsPlatform"] = headers["X-MTEP-OS-Platform"];
    out["xMtepHardwarePlatform"] = headers["X-MTEP-Hardware-Platform"];
    return out;
}

// Port mapping.

void Manager::mapPort() {
    if (mapping)
        return;
    mapping = true;
    pool->context.upnpMappedInPort = static_cast<int32_t>(sharePort);
    mapInfo.protocol = "TCP";
    mapInfo.internalPort = static_cast<uint16_t>(sharePort);
    mapInfo.externalPort = static_cast<uint16_t>(sharePort);
    mapInfo.leaseDuration = 43200;
    mapService->map(mapInfo);
}

void Manager::onMapResult(const tools::upnp::MapInfo& info, bool success) {
    auto& context = pool->context;
    mapping = false;
    mapCount += 1;
    Log::info(
        "protocol::websocket::Manager(%d)::Channel(%s) upnp port map completed %s, %d try times, %u => %u, "
        "%s",
        __LINE__, channelName(), success ? "OK" : "FAILED", mapCount,
        static_cast<unsigned>(info.internalPort), static_cast<unsigned>(info.externalPort),
        format("%s %s status(%d)", info.protocol.c_str(), info.externalAddress.c_str(), info.status).c_str());
    context.upnpMapSuccess = success;
    context.upnpMapCompleteTime = clock.now();
    auto self = shared_from_this();
    if (success) {
        mapInfo.externalAddress = info.externalAddress;
        context.upnpMappedAddress = info.externalAddress;
        mappedPort = info.externalPort;
        context.upnpMappedOutPort = info.externalPort;
        if (listener != nullptr)
            listener->onProtocolPortMapped(self, 0);
    } else if (listener != nullptr) {
        listener->onProtocolPortMapped(self, 3);
    }
}

// Tracker.

void Manager::queryTracker() {
    auto& context = pool->context;
    if (trackerDownloader) {
        trackerDownloader->logResult("cancel");
        trackerDownloader->close(true);
        trackerDownloader.reset();
    }
    trackerDownloader = std::make_shared<core::tarnel::HttpDownloader>(ioService, this);
    armTimer(kTrackerTimer, *trackerTimer,
             static_cast<int32_t>(std::min<int64_t>(int64_t{trackerInterval} * 1000, INT32_MAX)));

    core::tarnel::Url url;
    url.parse("http://" + context.trackerServerHost + "/vrn");
    url.query["termid"] = "2";
    url.query["format"] = "1";
    url.query["ver"] = context.playType + "." + context.moduleVersion;
    url.query["op"] = sessionCount >= context.p2pMaxPeers ? "1" : "3";
    url.query["ckey"] = groupId();
    if (!mapInfo.externalAddress.empty())
        url.query["outip"] = mapInfo.externalAddress;
    if (!localIp.empty())
        url.query["inip"] = localIp;
    url.query["pid"] = format("33-%s-%d-%d", peerId.c_str(), static_cast<int>(sharePort),
                              mappedPort > 0 ? mappedPort : static_cast<int>(sharePort));
    url.query["pos"] = std::to_string(context.playingPosition);
    url.query["ispId"] = std::to_string(context.isp);
    url.query["neighbors"] = std::to_string(sessionCount);
    url.query["arealevel1"] = context.countryCode;
    url.query["arealevel2"] = std::to_string(context.province);
    url.query["arealevel3"] = std::to_string(context.city);
    url.query["expect"] = std::to_string(2 * int64_t{context.p2pMaxPeers});

    trackerRequestTime = clock.now();
    trackerDownloader->tag = kTrackerTag;
    trackerDownloader->channel = pool->metaData.channelName;
    trackerDownloader->method = "GET";
    trackerDownloader->download(url.toString(), false, false);
}

void Manager::onTrackerTimer() {
    if (trackerDownloader) {
        trackerDownloader->logResult("timeout");
        trackerDownloader->close(true);
        trackerDownloader.reset();
    }
    if (opened)
        queryTracker();
}

bool Manager::onHttpDownloadCompleted(core::tarnel::HttpDownloader* downloader) {
    if (!opened || downloader != trackerDownloader.get()) {
        Log::info("protocol::websocket::Manager(%d)::Expired http complete for tag(%s), channel(%s), ignore",
                  __LINE__, downloader->tag.c_str(), channelName());
        return false;
    }
    auto held = std::move(trackerDownloader);
    trackerDownloader.reset();
    Log::info(
        "protocol::websocket::Manager(%d)::Http complete for tag(%s), channel(%s), response code(%d), "
        "details(%s), size(%d)",
        __LINE__, held->tag.c_str(), channelName(), held->responseCode, held->responseDetails.c_str(),
        static_cast<int>(held->responseBody.size()));
    if (held->tag != kTrackerTag)
        return false;
    if (!held->succeeded || held->responseCode < 200 || held->responseCode > 299)
        return true;
    auto& context = pool->context;
    if (context.trackerServerConnectedTime <= 0)
        context.trackerServerConnectedTime = clock.now() - trackerRequestTime;
    if (auto found = held->responseHeaders.find("server"); found != held->responseHeaders.end())
        trackerServerName = context.serverTexts[5] = found->second;
    handleTrackerReply(held);
    return true;
}

bool Manager::handleTrackerReply(const std::shared_ptr<core::tarnel::HttpDownloader>& downloader) {
    auto& context = pool->context;
    const std::string oldPublicIp = publicIp;
    int32_t loaded = 0;
    int32_t added = 0;
    if (!downloader->responseBody.empty()) {
        json::Value reply;
        json::Reader reader;
        if (!reader.parse(downloader->responseBody, reply, false) || !reply.isObject()) {
            Log::error("protocol::websocket::Manager(%d)::Parse tracker response data failed:%s, channel(%s)",
                       __LINE__, reader.getFormattedErrorMessages().c_str(), channelName());
            return false;
        }
        const int32_t status = reply["status"].asInt();
        if (status != 200) {
            Log::error("protocol::websocket::Manager(%d)::Tracker response status(%d), not 200, channel(%s)",
                       __LINE__, status, channelName());
            return false;
        }
        if (const std::string server = reply["server"].asString(); !server.empty())
            trackerServerName = context.serverTexts[5] = server;
        publicIp = reply["host"].asString();
        const json::Value& list = reply["peerlist"];
        if (list.isArray() && !list.isNull()) {
            loaded = static_cast<int32_t>(list.size());
            for (json::Value::ArrayIndex i = 0; i < list.size(); ++i) {
                const json::Value& entry = list[i];
                if (!entry.isObject() || entry.isNull())
                    continue;
                const std::string userIp = entry["userip"].asString();
                const uint32_t port = entry["pport"].asUInt();
                if (port == sharePort && userIp == localIp)
                    continue;
                if (userIp == "127.0.0.1" || userIp == "0.0.0.0" || userIp == "255.255.255.255")
                    continue;
                const std::string id = core::common::toLower(entry["peerid"].asString());
                if (id.empty() || id == peerId || droppedPeers.count(id) != 0)
                    continue;
                auto found = peers.find(id);
                if (found == peers.end()) {
                    if (peers.size() >= 2 * static_cast<size_t>(std::max(maxPeers, 0)) && !forgetLapsedPeer())
                        break;
                    found = peers.emplace(id, std::make_shared<Peer>()).first;
                    added += 1;
                }
                auto& slot = found->second;
                slot->listed = true;
                slot->updateFromTracker(entry);
                slot->peerId = id;
            }
        }
        writeNodeCount();
    }
    const char* verb = "Query peer from";
    if (registerOnReply && !registered) {
        registered = true;
        verb = "Register to";
        auto self = shared_from_this();
        if (listener != nullptr) {
            listener->onProtocolManagerOpen(self, 0);
            listener->onProtocolTrackerRegistered(self, 0, downloader);
        }
    }
    if (added > 0)
        checkPeers();
    Log::info(
        "protocol::websocket::Manager(%d)::%s tracker successfully, self internet ip(%s), load %d peer(s), "
        "%d peer(s) now, channel(%s)",
        __LINE__, verb, publicIp.c_str(), loaded, static_cast<int>(peers.size()), channelName());
    if (context.upnpMapCompleteTime > 0 && context.upnpMapSuccess && !oldPublicIp.empty() &&
        publicIp != oldPublicIp)
        mapPort();
    return true;
}

// Peers.

void Manager::reportClose(const std::shared_ptr<Peer>& peer) {
    writeNodeCount();
    if (listener != nullptr && peer->session)
        listener->onProtocolSessionClose(peer->session);
}

void Manager::checkPeers() {
    const int64_t now = clock.now();
    pruneDroppedPeers(now);
    int32_t removed = 0;
    for (auto it = peers.begin(); it != peers.end();) {
        auto peer = it->second;
        if (!peer->isAlive(now, connectTimeout) &&
            (peer->connectCount > 5 || peer->closeCount > 3 || !peer->listed)) {
            if (peer->session)
                reportClose(peer);
            closeSession(peer);
            it = peers.erase(it);
            removed += 1;
        } else {
            ++it;
        }
    }
    sessionCount = 0;
    for (auto& [id, peer] : peers) {
        if (!peer->session)
            continue;
        if (peer->isAlive(now, connectTimeout)) {
            sessionCount += 1;
        } else {
            reportClose(peer);
            closeSession(peer);
            removed += 1;
        }
    }
    if (sessionCount < maxPeers) {
        std::vector<std::shared_ptr<Peer>> candidates;
        for (auto& [id, peer] : peers) {
            // A peer never connected to is due at once, however young the clock.
            if (!peer->isAlive(now, connectTimeout) && peer->listed &&
                (peer->connectTime == 0 || peer->connectTime + kWsReconnectDelay <= now))
                candidates.push_back(peer);
        }
        std::sort(candidates.begin(), candidates.end(), Peer::connectOrder);
        for (auto& peer : candidates) {
            if (sessionCount >= maxPeers)
                break;
            connect(peer);
            sessionCount += 1;
        }
    }
    if (removed > 0)
        rebuildExchangePacket();
}

bool Manager::forgetLapsedPeer() {
    const int64_t now = clock.now();
    std::shared_ptr<Peer> worst;
    for (const auto& [id, peer] : peers) {
        // Only a peer we have tried and lost: one never tried yet is what the tracker just offered.
        if (peer->connectTime == 0 || peer->isAlive(now, connectTimeout))
            continue;
        if (!worst || Peer::connectOrder(worst, peer))
            worst = peer;
    }
    if (!worst)
        return false;
    Log::trace(
        "protocol::websocket::Manager(%d)::Channel(%s) forgets unreachable peer(%s), %s:%u for a new one",
        __LINE__, channelName(), worst->peerId.c_str(), worst->userIp.c_str(),
        static_cast<unsigned>(worst->userPort));
    if (worst->session)
        reportClose(worst);
    closeSession(worst);
    peers.erase(worst->peerId);
    return true;
}

void Manager::connect(const std::shared_ptr<Peer>& peer) {
    closeSession(peer);
    Log::trace("protocol::websocket::Peer(%d)::Try to connect to remote peer(%s), %s:%u ...", __LINE__,
               peer->peerId.c_str(), peer->userIp.c_str(), static_cast<unsigned>(peer->userPort));
    peer->connecting = true;
    peer->connectCount += 1;
    peer->activeTime = peer->connectTime = clock.now();
    peer->session = std::make_shared<Session>(this, peer->peerId, peer->userIp, peer->userPort);
    peer->session->open();
}

void Manager::closeSession(const std::shared_ptr<Peer>& peer) {
    peer->connecting = false;
    if (peer->session) {
        peer->closeCount += 1;
        auto session = std::move(peer->session);
        peer->session.reset();
        session->close();
    }
}

std::shared_ptr<Peer> Manager::findByClient(const core::tarnel::WebSocketClient* client) const {
    for (const auto& [id, peer] : peers) {
        if (peer->session && !peer->session->passive && peer->session->client.get() == client)
            return peer;
    }
    return nullptr;
}

std::shared_ptr<Peer> Manager::findByConnection(const core::tarnel::WebSocketConnection* connection) const {
    for (const auto& [id, peer] : peers) {
        if (peer->session && peer->session->connection.get() == connection)
            return peer;
    }
    return nullptr;
}

bool Manager::onClientOpened(core::tarnel::WebSocketClient* client, int errorCode) {
    if (!opened)
        return false;
    auto peer = findByClient(client);
    if (!peer)
        return true;
    Log::info(
        "protocol::websocket::Manager(%d)::Channel(%s) active session(%s, %s:%u) opened, error code(%d)",
        __LINE__, channelName(), peer->peerId.c_str(), peer->userIp.c_str(),
        static_cast<unsigned>(peer->userPort), errorCode);
    if (errorCode != 0)
        return false;
    peer->connectCount = 0;
    peer->activeTime = clock.now();
    peer->session->readIdentity(client->responseHeaders, client->responseHeaders);
    if (peer->session->checkSameClient(groupId())) {
        writeNodeCount();
        if (listener != nullptr)
            listener->onProtocolSessionOpen(peer->session);
        return true;
    }
    rejectedPeers.push_back(peer);
    armTimer(kDeferTimer, *deferTimer, kWsDeferMilliseconds);
    return false;
}

bool Manager::onClientClosed(core::tarnel::WebSocketClient* client) {
    if (!opened)
        return false;
    auto peer = findByClient(client);
    if (!peer)
        return true;
    Log::trace("protocol::websocket::Manager(%d)::Channel(%s) active session(%s, %s:%u) closed", __LINE__,
               channelName(), peer->peerId.c_str(), peer->userIp.c_str(),
               static_cast<unsigned>(peer->userPort));
    reportClose(peer);
    closeSession(peer);
    rebuildExchangePacket();
    return true;
}

bool Manager::onClientMessage(core::tarnel::WebSocketClient* client, const char* data, size_t size) {
    if (!opened)
        return false;
    auto peer = findByClient(client);
    if (!peer)
        return true;
    onPeerPacket(peer, data, size, true);
    return true;
}

bool Manager::onConnectionOpened(core::tarnel::WebSocketConnection* connection) {
    if (!opened)
        return false;
    const int64_t now = clock.now();
    sessionCount = 0;
    std::vector<std::shared_ptr<Peer>> lapsed;
    for (auto& [id, peer] : peers) {
        if (!peer->session)
            continue;
        if (peer->session->connection.get() == connection) {
            Log::trace(
                "protocol::websocket::Manager(%d)::Channel(%s) exists passive session(%s, %s:%u) opened",
                __LINE__, channelName(), peer->peerId.c_str(), peer->userIp.c_str(),
                static_cast<unsigned>(peer->userPort));
            peer->connectCount = 0;
            return true;
        }
        if (peer->isAlive(now, connectTimeout))
            sessionCount += 1;
        else
            lapsed.push_back(peer);
    }
    for (auto& peer : lapsed) {
        reportClose(peer);
        closeSession(peer);
    }
    const std::string from = connection->remoteEndpoint;
    bool fromQuery = false;
    std::string id;
    if (auto found = connection->headers.find("x-mtep-client-id"); found != connection->headers.end()) {
        id = found->second;
    } else if (auto query = connection->query.find("xMtepClientId"); query != connection->query.end()) {
        id = query->second;
        fromQuery = true;
    }
    id = core::common::toLower(id);
    if (id.empty()) {
        Log::trace(
            "protocol::websocket::Manager(%d)::Invalid mtep request, no peer id, refused from(%s), "
            "channel(%s)",
            __LINE__, from.c_str(), channelName());
        return false;
    }
    if (droppedPeers.count(id) != 0 || id == peerId) {
        Log::trace("protocol::websocket::Manager(%d)::Peer(%s) refused from(%s), channel(%s)", __LINE__,
                   id.c_str(), from.c_str(), channelName());
        return false;
    }
    if (sessionCount >= maxPeers) {
        Log::trace(
            "protocol::websocket::Manager(%d)::Too many active session, refused id(%s) from(%s), "
            "channel(%s)",
            __LINE__, id.c_str(), from.c_str(), channelName());
        return false;
    }
    auto& slot = peers[id];
    if (!slot) {
        slot = std::make_shared<Peer>();
        slot->peerId = id;
        slot->activeTime = slot->connectTime = now;
        const size_t colon = from.find(':');
        slot->userIp = from.substr(0, colon);
        slot->userPort = colon == std::string::npos
                             ? 0
                             : static_cast<uint16_t>(std::strtoul(from.c_str() + colon + 1, nullptr, 10));
    } else if (slot->isAlive(now, connectTimeout)) {
        Log::trace(
            "protocol::websocket::Manager(%d)::X-MTEP-Client-Id: %s already connected, refused from(%s), "
            "channel(%s)",
            __LINE__, id.c_str(), from.c_str(), channelName());
        return false;
    }
    auto peer = slot;
    peer->idFromQuery = fromQuery;
    accept(peer, connection);
    setHandshakeHeaders(connection->responseHeaders);
    if (peer->session->checkSameClient(groupId())) {
        rebuildExchangePacket();
        acceptedPeers.push_back(peer);
    } else {
        rejectedPeers.push_back(peer);
    }
    armTimer(kDeferTimer, *deferTimer, kWsDeferMilliseconds);
    return true;
}

void Manager::accept(const std::shared_ptr<Peer>& peer, core::tarnel::WebSocketConnection* connection) {
    closeSession(peer);
    peer->activeTime = peer->connectTime = clock.now();
    peer->session = std::make_shared<Session>(this, peer->peerId, connection->shared_from_this());
    peer->session->open();
}

void Manager::announceAccepted() {
    auto accepted = std::move(acceptedPeers);
    acceptedPeers.clear();
    for (auto& peer : accepted) {
        // A peer whose connection went meanwhile has already been reported closed.
        if (!peer->session || !peer->session->isConnected())
            continue;
        if (peer->idFromQuery)
            peer->session->sendJson(identityJson());
        sendExchangePacket(peer, true);
        writeNodeCount();
        if (listener != nullptr)
            listener->onProtocolSessionOpen(peer->session);
    }
    auto rejected = std::move(rejectedPeers);
    rejectedPeers.clear();
    for (auto& peer : rejected) {
        if (peer->session)
            reportClose(peer);
        closeSession(peer);
    }
}

bool Manager::onConnectionClosed(core::tarnel::WebSocketConnection* connection) {
    if (!opened)
        return false;
    auto peer = findByConnection(connection);
    if (!peer)
        return true;
    Log::trace("protocol::websocket::Manager(%d)::Passive session(%s, %s:%u) closed, channel(%s)", __LINE__,
               peer->peerId.c_str(), peer->userIp.c_str(), static_cast<unsigned>(peer->userPort),
               channelName());
    reportClose(peer);
    closeSession(peer);
    rebuildExchangePacket();
    return true;
}

bool Manager::onConnectionMessage(core::tarnel::WebSocketConnection* connection, const char* data,
                                  size_t size) {
    if (!opened)
        return false;
    auto peer = findByConnection(connection);
    if (!peer)
        return true;
    onPeerPacket(peer, data, size, false);
    return true;
}

void Manager::onPeerPacket(const std::shared_ptr<Peer>& peer, const char* data, size_t size, bool active) {
    Log::trace("protocol::websocket::Manager(%d)::Channel(%s) %s session(%s, %s:%u) message arrive", __LINE__,
               channelName(), active ? "active" : "passive", peer->peerId.c_str(), peer->userIp.c_str(),
               static_cast<unsigned>(peer->userPort));
    peer->activeTime = clock.now();
    Packet packet;
    const size_t accepted = packet.decode(data, size);
    if (accepted < size) {
        incompletePackets += 1;
        Log::error(
            "protocol::websocket::Manager(%d)::Channel(%s) %s session(%s, %s:%u) message decode not "
            "completed, size %d/%d",
            __LINE__, channelName(), active ? "active" : "passive", peer->peerId.c_str(),
            peer->userIp.c_str(), static_cast<unsigned>(peer->userPort), static_cast<int>(accepted),
            static_cast<int>(size));
        // Framing delivers whole packets: one that breaks the limits or its own counts comes from a
        // peer that is not to be trusted with anything else it sent.
        dropPeer(peer);
        return;
    }
    auto& message = packet.message;
    if (message.ranges.empty() && message.requests.empty() && message.responses.empty())
        return;
    auto session = peer->session;
    if (!screenResponses(*session, message)) {
        dropPeer(peer);
        return;
    }
    if (listener != nullptr)
        listener->onProtocolSessionMessage(session, message);
    // The channel may have closed the session (or this manager) while it took the message.
    if (opened && !message.ranges.empty() && peer->session == session)
        sendExchangePacket(peer, false);
}

bool Manager::verifyPiece(const base::MessageResponse& response) const {
    auto& meta = pool->metaData;
    const int64_t index = meta.getSegmentIndexByPiece(response.pieceType, response.pieceId);
    if (index < 0)
        return false;
    const auto& segment = meta.segments[static_cast<size_t>(index)];
    const int64_t pieceIndex = segment.getPieceIndex(response.pieceType, response.pieceId);
    if (pieceIndex < 0)
        return false;
    const auto& piece = segment.pieces[static_cast<size_t>(pieceIndex)];
    if (piece.size > 0 && static_cast<size_t>(piece.size) != response.data.size())
        return false;
    return !pool->enviroment.verifyPiece ||
           meta.verifyPiece(piece, response.data.data(), response.data.size());
}

bool Manager::screenResponses(Session& session, base::Message& message) {
    const size_t total = message.responses.size();
    int64_t bytes = 0;
    for (const auto& response : message.responses)
        bytes += static_cast<int64_t>(response.data.size());
    size_t bad = session.takeAnswered(message);
    for (const auto& response : message.responses) {
        if (response.pieceId >= 0 && !response.data.empty() && !verifyPiece(response))
            bad += 1;
    }
    if (bad == 0)
        return true;
    droppedPieces += static_cast<int64_t>(bad);
    droppedBytes += bytes;
    Log::error(
        "protocol::websocket::Manager(%d)::Channel(%s) peer(%s) sent %d unasked or corrupt piece(s) of %d, "
        "dropped",
        __LINE__, channelName(), session.name.c_str(), static_cast<int>(bad), static_cast<int>(total));
    return false;
}

void Manager::pruneDroppedPeers(int64_t now) {
    std::erase_if(droppedPeers, [&](const auto& entry) { return entry.second + droppedPeerMemory <= now; });
    while (droppedPeers.size() > maxDroppedPeers) {
        auto oldest = std::min_element(droppedPeers.begin(), droppedPeers.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        droppedPeers.erase(oldest);
    }
}

void Manager::dropPeer(const std::shared_ptr<Peer>& peer) {
    droppedPeers[peer->peerId] = clock.now();
    pruneDroppedPeers(clock.now());
    acceptedPeers.remove(peer);
    rejectedPeers.remove(peer);
    reportClose(peer);
    closeSession(peer);
    peers.erase(peer->peerId);
    writeNodeCount();
    rebuildExchangePacket();
}

void Manager::rebuildExchangePacket() {
    const int64_t now = clock.now();
    std::vector<std::string> urls;
    for (const auto& [id, peer] : peers) {
        if (peer->listed && peer->isAlive(now, connectTimeout))
            urls.push_back(peer->exchangeUrl());
    }
    exchangePacket = Packet::encode(0, exchangeMessage, urls);
}

void Manager::sendExchangePacket(const std::shared_ptr<Peer>& peer, bool force) {
    const int64_t now = clock.now();
    if (!force && now < peer->exchangeTime + kWsExchangeInterval)
        return;
    peer->exchangeTime = now;
    if (peer->session)
        peer->session->sendBinary(exchangePacket);
}

}  // namespace protocol::websocket
