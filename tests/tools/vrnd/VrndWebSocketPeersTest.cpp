// Two engine daemons on their own loopback addresses and data folders share a vod over WebSocket:
// the devserver plays the CDN, the GSLB, the P2P selector and the tracker; once the first engine has
// played the vod the CDN stops answering segments, so every byte the second engine gives its player
// came from its peer, and must still be the CDN's.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "tests/support/Sha256.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TsPieces.h"
#include "tests/support/VrndProcess.h"

#ifdef PALVUE_HAS_VRND

namespace {

namespace fs = std::filesystem;

constexpr size_t kPeerPieceSize = 188 * 40;
constexpr int kPeerSegments = 4;
constexpr int kPeerPiecesPerSegment = 3;

using PeerReply = testing_support::VrndReply;

// The vod on the devserver: "/gslb" answers the playlist's place, the playlist names a P2P program
// in the tracker's "wspeer" groups, and the segments carry distinct transport-stream-like packets.
struct PeerVod {
    explicit PeerVod(DevServer& server) {
        const std::string base = server.baseURL();
        std::string playlist =
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
            "#EXT-ORVU-PROGRAM-ID:wspeer-vrnd-" +
            std::to_string(::getpid()) + "\n";
        int64_t pieceId = 1;
        for (int i = 0; i < kPeerSegments; ++i) {
            const std::string data =
                testing_support::tsPatternSegment(i, kPeerPieceSize * kPeerPiecesPerSegment);
            playlist += testing_support::tsPieceLines(data, kPeerPieceSize, pieceId);
            const std::string name = "/vod/seg" + std::to_string(i) + ".ts";
            playlist += "#EXTINF:2.000,\n" + base + name + "\n";
            segmentPaths.push_back(name);
            segments.push_back(data);
            DevServer::Override reply;
            reply.body = data;
            reply.contentType = "video/mp2t";
            server.setOverride(name, reply);
        }
        playlist += "#EXT-X-ENDLIST\n";
        DevServer::Override list;
        list.body = playlist;
        list.contentType = "application/vnd.apple.mpegurl";
        server.setOverride("/vod/index.m3u8", list);
        DevServer::Override gslb;
        gslb.body = "{\"ercode\":0,\"location\":\"" + base +
                    "/vod/index.m3u8\",\"nodelist\":[{\"name\":\"PRIMARY\"," + "\"location\":\"" + base +
                    "/vod/index.m3u8\"}]}";
        server.setOverride("/gslb", gslb);
        address = base + "/gslb?vid=wspeer";
    }

    std::string address;
    std::vector<std::string> segmentPaths;
    std::vector<std::string> segments;
};

// A vrnd on its own loopback address and data folder that asks `services` for GSLB and selector.
std::unique_ptr<testing_support::VrndEngine> peerEngine(const std::string& address, const fs::path& folder,
                                                        const std::string& services) {
    return std::make_unique<testing_support::VrndEngine>(
        std::string(PALVUE_BIN_DIR) + "/vrnd", address, folder,
        "&gslb_host=" + services + "&selector_host=" + services);
}

// Polls, each poll a request to a live server, with a safety net far above any real wait.
bool peerWaitFor(const std::function<bool()>& done) {
    return testing_support::pollUntil(done, std::chrono::seconds(90));
}

// Plays the vod as a player would: the local playlist, then every slice until it comes whole.
std::vector<std::string> playVod(const testing_support::VrndEngine& engine, const PeerVod& vod) {
    const std::string target = "/play?enc=raw&url=" + testing_support::percentEncoded(vod.address);
    PeerReply answer;
    peerWaitFor([&] { return (answer = engine.get(target)).status == 200; });
    EXPECT_EQ(answer.status, 200) << answer.body;
    std::vector<std::string> slices;
    std::regex slice("(/play/slices/[^\\s]+)");
    for (std::sregex_iterator it(answer.body.begin(), answer.body.end(), slice), end; it != end; ++it)
        slices.push_back((*it)[1]);
    std::vector<std::string> played;
    for (size_t i = 0; i < slices.size() && i < vod.segments.size(); ++i) {
        PeerReply reply;
        peerWaitFor([&] {
            reply = engine.get(slices[i]);
            return reply.status == 200 && reply.body.size() == vod.segments[i].size();
        });
        played.push_back(reply.body);
    }
    return played;
}

// The first channel's statistics in the engine's full state view.
nlohmann::json channelStats(const testing_support::VrndEngine& engine) {
    const PeerReply state = engine.get("/state/current?vrn=1");
    const auto parsed = nlohmann::json::parse(state.body, nullptr, false);
    if (parsed.is_discarded() || !parsed.contains("channels") || parsed["channels"].empty())
        return {};
    return parsed["channels"][0]["statData"];
}

int64_t websocketReceived(const nlohmann::json& stats) {
    if (!stats.contains("protocols") || stats["protocols"].size() < 4)
        return 0;
    return stats["protocols"][3].value("totalReceiveBytes", int64_t{0});
}

TEST(VrndWebSocketPeersTest, TheSecondEngineGetsTheVodFromItsPeerByteForByte) {
    testing_support::TempHome home(false);
    DevServer server;
    ASSERT_TRUE(server.start());
    const std::string services = "127.0.0.1:" + std::to_string(server.port());
    PeerVod vod(server);

    const auto first = peerEngine("127.0.0.2", home.path() / "first", services);
    ASSERT_GT(first->port, 0);
    const auto firstPlayed = playVod(*first, vod);
    ASSERT_EQ(firstPlayed.size(), vod.segments.size());
    for (size_t i = 0; i < firstPlayed.size(); ++i)
        EXPECT_EQ(testing_support::sha256Hex(firstPlayed[i]), testing_support::sha256Hex(vod.segments[i]))
            << "first engine, segment " << i;
    // The first engine has told the tracker where its share server is.
    ASSERT_TRUE(peerWaitFor([&] { return !server.requestsFor("/vrn").empty(); }));

    // From now on the CDN answers no segment: the second engine can only get them from its peer.
    for (const auto& path : vod.segmentPaths) {
        DevServer::Override refused;
        refused.status = 503;
        refused.body = "{}";
        server.setOverride(path, refused);
    }
    const size_t cdnRequestsBefore = server.requestsFor(vod.segmentPaths[0]).size();

    const auto second = peerEngine("127.0.0.3", home.path() / "second", services);
    ASSERT_GT(second->port, 0);
    const auto secondPlayed = playVod(*second, vod);
    ASSERT_EQ(secondPlayed.size(), vod.segments.size());
    for (size_t i = 0; i < secondPlayed.size(); ++i)
        EXPECT_EQ(testing_support::sha256Hex(secondPlayed[i]), testing_support::sha256Hex(vod.segments[i]))
            << "second engine, segment " << i;

    const auto received = channelStats(*second);
    EXPECT_GT(websocketReceived(received), 0) << received.dump();
    EXPECT_EQ(received.value("totalReceiveBytes", int64_t{0}),
              static_cast<int64_t>(kPeerSegments * kPeerPiecesPerSegment * kPeerPieceSize))
        << received.dump();
    const auto sent = channelStats(*first);
    EXPECT_GT(sent["protocols"][3].value("totalSendBytes", int64_t{0}), 0) << sent.dump();
    // The second engine did ask the CDN, and was refused.
    EXPECT_GT(server.requestsFor(vod.segmentPaths[0]).size(), cdnRequestsBefore);

    EXPECT_EQ(second->stop(), 0);
    EXPECT_EQ(first->stop(), 0);
}

std::string peerBigEndian(uint64_t value, int bytes) {
    std::string out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

uint64_t peerReadBigEndian(const std::string& data, size_t offset, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes && offset + static_cast<size_t>(i) < data.size(); ++i)
        value = (value << 8) | static_cast<uint8_t>(data[offset + static_cast<size_t>(i)]);
    return value;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A peer program that speaks the exchange's WebSocket by hand, over a blocking socket, so that it can
// send what no engine would.
class HostileWirePeer {
  public:
    HostileWirePeer(const std::string& address, int port, const std::string& id, const std::string& group) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // A safety net against an engine that never answers, far above any real wait.
        timeval patience{90, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)
            return;
        const std::string request =
            "GET /mtep-exchange-connection HTTP/1.1\r\nHost: " + address + ":" + std::to_string(port) +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
            "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nX-MTEP-Client-Id: " +
            id + "\r\nX-MTEP-Business-Params: playType=vod&p2pGroupId=" + group + "\r\n\r\n";
        ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
        size_t blank = std::string::npos;
        while ((blank = buffer_.find("\r\n\r\n")) == std::string::npos && fill()) {
        }
        upgraded = blank != std::string::npos && buffer_.rfind("HTTP/1.1 101", 0) == 0;
        if (blank != std::string::npos)
            buffer_.erase(0, blank + 4);
    }
    ~HostileWirePeer() { ::close(fd_); }

    void sendBinary(const std::string& payload) {
        std::string frame = "\x82";
        const uint8_t mask[4] = {0x11, 0x22, 0x33, 0x44};
        if (payload.size() < 126) {
            frame += static_cast<char>(0x80 | payload.size());
        } else if (payload.size() < 65536) {
            frame += static_cast<char>(0x80 | 126);
            frame += peerBigEndian(payload.size(), 2);
        } else {
            frame += static_cast<char>(0x80 | 127);
            frame += peerBigEndian(payload.size(), 8);
        }
        frame.append(reinterpret_cast<const char*>(mask), 4);
        for (size_t i = 0; i < payload.size(); ++i)
            frame += static_cast<char>(payload[i] ^ mask[i % 4]);
        ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
    // The next binary message; false once the engine has closed the connection.
    bool readBinary(std::string& payload) {
        while (true) {
            if (buffer_.size() >= 2) {
                const uint8_t opcode = static_cast<uint8_t>(buffer_[0]) & 0x0F;
                uint64_t length = static_cast<uint8_t>(buffer_[1]) & 0x7F;
                size_t head = 2;
                if (length == 126) {
                    head = 4;
                    length = buffer_.size() >= 4 ? peerReadBigEndian(buffer_, 2, 2) : UINT64_MAX;
                } else if (length == 127) {
                    head = 10;
                    length = buffer_.size() >= 10 ? peerReadBigEndian(buffer_, 2, 8) : UINT64_MAX;
                }
                if (length != UINT64_MAX && buffer_.size() >= head + length) {
                    payload = buffer_.substr(head, length);
                    buffer_.erase(0, head + length);
                    if (opcode == 0x8)
                        return false;
                    if (opcode == 0x2)
                        return true;
                    continue;
                }
            }
            if (!fill())
                return false;
        }
    }
    // Reads until the engine closes the connection.
    bool closedByEngine() {
        std::string ignored;
        while (readBinary(ignored)) {
        }
        return true;
    }

    bool upgraded = false;

  private:
    bool fill() {
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return false;
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
};

std::string hostilePacket(const std::string& ranges, uint32_t rangeCount, const std::string& responses,
                          uint32_t responseCount) {
    return peerBigEndian(0, 4) + peerBigEndian(rangeCount, 4) + ranges + peerBigEndian(0, 4) +
           peerBigEndian(responseCount, 4) + responses + peerBigEndian(0, 4);
}

std::string hostileResponse(int64_t pieceId, const std::string& data) {
    return peerBigEndian(1, 2) + peerBigEndian(static_cast<uint64_t>(pieceId), 8) +
           peerBigEndian(data.size(), 4) + data;
}

// Peers that announce lists beyond the limits, push pieces nobody asked for or answer with corrupt
// pieces are cut off by the engine, and its player still gets the CDN's bytes.
TEST(VrndWebSocketPeersTest, HostilePeersAreCutOffWithoutHarmToThePlay) {
    testing_support::TempHome home(false);
    DevServer server;
    ASSERT_TRUE(server.start());
    const std::string services = "127.0.0.1:" + std::to_string(server.port());
    PeerVod vod(server);
    // While the hostile peers do their worst, the CDN answers no segment.
    for (const auto& path : vod.segmentPaths) {
        DevServer::Override refused;
        refused.status = 503;
        refused.body = "{}";
        server.setOverride(path, refused);
    }

    const auto engine = peerEngine("127.0.0.3", home.path() / "engine", services);
    ASSERT_GT(engine->port, 0);
    std::vector<std::string> played;
    std::thread player([&] { played = playVod(*engine, vod); });
    auto restoreCdn = [&] {
        for (size_t i = 0; i < vod.segmentPaths.size(); ++i) {
            DevServer::Override reply;
            reply.body = vod.segments[i];
            reply.contentType = "video/mp2t";
            server.setOverride(vod.segmentPaths[i], reply);
        }
    };
    // However the attack ends, the CDN comes back and the player is waited for.
    struct PlayerEnd {
        std::function<void()> restore;
        std::thread& thread;
        ~PlayerEnd() {
            restore();
            if (thread.joinable())
                thread.join();
        }
    } playerEnd{restoreCdn, player};

    // The engine's share server, as it told the tracker.
    std::smatch found;
    std::string query;
    ASSERT_TRUE(peerWaitFor([&] {
        const auto asked = server.requestsFor("/vrn");
        return !asked.empty() && !(query = asked.front().query).empty();
    }));
    ASSERT_TRUE(std::regex_search(query, found, std::regex("pid=33-[0-9a-f]+-([0-9]+)-")));
    const int sharePort = std::stoi(found[1]);
    ASSERT_TRUE(std::regex_search(query, found, std::regex("ckey=([^&]+)")));
    const std::string group = percentDecoded(found[1]);

    const std::string allPieces =
        peerBigEndian(1, 2) + peerBigEndian(1, 8) + peerBigEndian(kPeerSegments * kPeerPiecesPerSegment, 4);
    struct Case {
        const char* name;
        std::string packet;
        // Announces every piece and waits to be asked for one, then answers it with the packet.
        bool waitForRequest;
    };
    const std::vector<Case> cases = {
        {"oversized range list", hostilePacket(std::string(14 * 10001, '\x01'), 10001, std::string(), 0),
         false},
        {"unasked piece",
         hostilePacket(std::string(), 0, hostileResponse(1, vod.segments[0].substr(0, kPeerPieceSize)), 1),
         false},
        {"corrupt piece", std::string(), true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& item = cases[i];
        HostileWirePeer peer("127.0.0.3", sharePort, "badbadbadbadbadbadbadbadbadbad0" + std::to_string(i),
                             group);
        ASSERT_TRUE(peer.upgraded) << item.name;
        std::string packet;
        // The exchange packet comes once the engine has taken the peer in.
        ASSERT_TRUE(peer.readBinary(packet)) << item.name;
        if (!item.waitForRequest) {
            peer.sendBinary(item.packet);
        } else {
            peer.sendBinary(hostilePacket(allPieces, 1, std::string(), 0));
            int64_t asked = -1;
            while (asked < 0 && peer.readBinary(packet)) {
                const uint64_t ranges = peerReadBigEndian(packet, 4, 4);
                const size_t requests = 8 + 14 * ranges;
                if (peerReadBigEndian(packet, requests, 4) > 0)
                    asked = static_cast<int64_t>(peerReadBigEndian(packet, requests + 4 + 2, 8));
            }
            ASSERT_GT(asked, 0) << item.name;
            peer.sendBinary(
                hostilePacket(std::string(), 0, hostileResponse(asked, std::string(kPeerPieceSize, 'x')), 1));
        }
        EXPECT_TRUE(peer.closedByEngine()) << item.name;
    }

    // The CDN comes back; the play goes on from it.
    restoreCdn();
    player.join();
    ASSERT_EQ(played.size(), vod.segments.size());
    for (size_t i = 0; i < played.size(); ++i)
        EXPECT_EQ(testing_support::sha256Hex(played[i]), testing_support::sha256Hex(vod.segments[i]))
            << "segment " << i;
    const auto stats = channelStats(*engine);
    EXPECT_EQ(websocketReceived(stats), 0) << stats.dump();
    EXPECT_EQ(stats.value("totalReceiveBytes", int64_t{0}),
              static_cast<int64_t>(kPeerSegments * kPeerPiecesPerSegment * kPeerPieceSize))
        << stats.dump();
    EXPECT_EQ(engine->stop(), 0);
}

// The responses of a peer packet, as (piece id, data size) pairs; empty when it holds none.
std::vector<std::pair<int64_t, size_t>> packetResponses(const std::string& packet) {
    std::vector<std::pair<int64_t, size_t>> responses;
    size_t at = 8 + 14 * peerReadBigEndian(packet, 4, 4);
    at += 4 + 14 * peerReadBigEndian(packet, at, 4);
    const uint64_t count = peerReadBigEndian(packet, at, 4);
    at += 4;
    for (uint64_t i = 0; i < count && at + 14 <= packet.size(); ++i) {
        const auto id = static_cast<int64_t>(peerReadBigEndian(packet, at + 2, 8));
        const size_t size = peerReadBigEndian(packet, at + 10, 4);
        responses.emplace_back(id, size);
        at += 14 + size;
    }
    return responses;
}

// Eight peers ask, in one 140 KB message each, for the same twelve pieces ten thousand times, while
// 256 connections to the share server sit idle; only one of the peers reads its answer. Each peer still
// gets in, the reader gets every piece once, and the engine's local API answers throughout.
TEST(VrndWebSocketPeersTest, ARequestFloodAndIdleConnectionsLeaveTheEngineResponsive) {
    testing_support::TempHome home(false);
    DevServer server;
    ASSERT_TRUE(server.start());
    const std::string services = "127.0.0.1:" + std::to_string(server.port());
    PeerVod vod(server);
    const auto engine = peerEngine("127.0.0.3", home.path() / "engine", services);
    ASSERT_GT(engine->port, 0);
    ASSERT_EQ(playVod(*engine, vod).size(), vod.segments.size());

    std::string query;
    ASSERT_TRUE(peerWaitFor([&] {
        const auto asked = server.requestsFor("/vrn");
        return !asked.empty() && !(query = asked.back().query).empty();
    }));
    std::smatch found;
    // The share server listens on the address the engine was given for peers.
    EXPECT_NE(query.find("inip=127.0.0.3"), std::string::npos) << query;
    ASSERT_TRUE(std::regex_search(query, found, std::regex("pid=33-[0-9a-f]+-([0-9]+)-")));
    const int sharePort = std::stoi(found[1]);
    ASSERT_TRUE(std::regex_search(query, found, std::regex("ckey=([^&]+)")));
    const std::string group = percentDecoded(found[1]);

    std::vector<int> idle;
    for (int i = 0; i < 256; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(sharePort));
        ::inet_pton(AF_INET, "127.0.0.3", &to.sin_addr);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);
        idle.push_back(fd);
    }
    struct Closer {
        std::vector<int>& fds;
        ~Closer() {
            for (int fd : fds)
                ::close(fd);
        }
    } closer{idle};
    auto stateOk = [&] { return engine->get("/state/ok").status; };
    EXPECT_EQ(stateOk(), 200);

    constexpr int kPieces = kPeerSegments * kPeerPiecesPerSegment;
    std::string requests;
    for (int i = 0; i < 10000; ++i)
        requests += peerBigEndian(1, 2) + peerBigEndian(static_cast<uint64_t>(1 + i % kPieces), 8) +
                    peerBigEndian(0, 4);
    const std::string flood = peerBigEndian(0, 4) + peerBigEndian(0, 4) + peerBigEndian(10000, 4) + requests +
                              peerBigEndian(0, 4) + peerBigEndian(0, 4);
    std::vector<std::unique_ptr<HostileWirePeer>> peers;
    for (int i = 0; i < 8; ++i) {
        peers.push_back(std::make_unique<HostileWirePeer>(
            "127.0.0.3", sharePort, "f100d" + std::string(26, '0') + std::to_string(i), group));
        ASSERT_TRUE(peers.back()->upgraded) << "peer " << i;
        std::string packet;
        ASSERT_TRUE(peers.back()->readBinary(packet)) << "peer " << i;
        peers.back()->sendBinary(flood);
        EXPECT_EQ(stateOk(), 200) << "peer " << i;
    }
    std::vector<std::pair<int64_t, size_t>> answered;
    std::string packet;
    while (answered.empty() && peers.front()->readBinary(packet))
        answered = packetResponses(packet);
    ASSERT_EQ(answered.size(), static_cast<size_t>(kPieces));
    for (int i = 0; i < kPieces; ++i) {
        EXPECT_EQ(answered[static_cast<size_t>(i)].first, 1 + i);
        EXPECT_EQ(answered[static_cast<size_t>(i)].second, kPeerPieceSize);
    }
    EXPECT_EQ(stateOk(), 200);
    peers.clear();
    EXPECT_EQ(stateOk(), 200);
    EXPECT_EQ(engine->stop(), 0);
}

}  // namespace

#endif
