#pragma once
// A channel's traffic statistics: pieces and bytes sent and received, overall and per protocol,
// the speeds over them, and the server errors the channel met.

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace json {
class Value;
}

namespace logic::base {

// One failed GSLB query, playlist request or segment request.
struct ServerErrorInfo {
    virtual ~ServerErrorInfo() = default;

    // "glsb", "chk", "cload"; "unknown" for any other kind.
    static const char* kindName(int32_t kind);

    std::string serverIp;
    int32_t serverPort = 0;
    std::string serverAddress;
    std::string url;
    // 1 GSLB query, 2 playlist request, 3 segment request.
    int32_t kind = 0;
    // 1 no HTTP answer, 2 a status outside 200..299, 3 a 2xx answer carrying a GSLB error code.
    int32_t resultClass = 0;
    std::string info;
    int32_t code = 0;
};

class StatData {
  public:
    static constexpr int kProtocols = 6;

    virtual ~StatData() = default;

    void reset();
    void countSend(int64_t now, int32_t protocolIndex, int64_t pieces, int64_t bytes);
    void updateSendSpeed(int64_t now);
    void countReceive(int64_t now, bool urgent, int32_t protocolIndex, int64_t pieces, int64_t bytes);
    void updateReceiveSpeeds(int64_t now, bool urgent);
    void writeJson(json::Value& out) const;
    void writeBrief(json::Value& out) const;
    void readBrief(const json::Value& in);

    int64_t totalSendPieces = 0;
    int64_t totalSendBytes = 0;
    int64_t totalReceivePieces = 0;
    int64_t totalReceiveBytes = 0;
    int64_t actualSendPieces = 0;
    int64_t actualSendBytes = 0;
    int64_t actualReceivePieces = 0;
    int64_t actualReceiveBytes = 0;
    int64_t urgentReceiveBytes = 0;
    int64_t lastReceiveBytes = 0;
    int64_t sendMark = 0;
    int64_t receiveMark = 0;
    int64_t urgentMark = 0;
    int64_t lastMark = 0;
    int64_t avgSendSpeed = 0;
    int64_t avgReceiveSpeed = 0;
    int64_t urgentReceiveSpeed = 0;
    int64_t lastReceiveSpeed = 0;
    int64_t restrictedSendSpeed = 0;
    std::array<int64_t, kProtocols> sendPieces{};
    std::array<int64_t, kProtocols> sendBytes{};
    std::array<int64_t, kProtocols> receivePieces{};
    std::array<int64_t, kProtocols> receiveBytes{};
    double shareSendRatio = 0;
    double shareReceiveRatio = 0;
    int64_t totalReceiveDuration = 0;
    int64_t downloadedDuration = 0;
    int64_t downloadedDurationFromUrgent = 0;
    int64_t totalPlayedBytes = 0;
    int64_t totalPlayedPieces = 0;
    int64_t totalPlayedDuration = 0;
    std::map<std::string, std::list<std::shared_ptr<ServerErrorInfo>>> serverErrors;
    std::map<std::string, std::list<std::shared_ptr<ServerErrorInfo>>> responseErrors;
};

}  // namespace logic::base
