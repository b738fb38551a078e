#pragma once
// The transport half of one RTSP session: its two UDP sockets (RTP and RTCP) on a port pair taken from
// the process-wide pool, one record per stream with its client destination, sequence, SSRC and counters,
// the client's RTCP to tell whether the player is still there, and the packet builders the real-time
// output sends with. Everything runs on the engine's service thread.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/front/common/Singleton.h"

namespace core::entrance::rtl {

// The UDP ports 50000 to 59999 handed out in even/odd pairs to RTP sessions.
class RTPPortResourcePool : public core::common::Singleton<RTPPortResourcePool> {
  public:
    static constexpr uint16_t kLowestPort = 50000;
    static constexpr uint16_t kEndPort = 60000;

    RTPPortResourcePool();

    bool isFree(uint16_t port) const;
    void take(uint16_t port);
    // Ports outside the range (and 0) are ignored.
    void releasePorts(uint16_t first, uint16_t second);

    uint16_t cursor = 52685;

  private:
    std::vector<uint8_t> table_;
};

struct RTPStream {
    boost::asio::ip::udp::endpoint rtpDestination;
    boost::asio::ip::udp::endpoint rtcpDestination;
    std::string url;
    uint32_t sequence = 0;
    uint32_t ssrc = 0;
    uint8_t payloadType = 1;
    bool playing = false;
    uint32_t rtpTime = 0;
    int64_t lastReport = 0;
    uint32_t packetCount = 0;
    uint32_t octetCount = 0;
};

class RTPSession : public std::enable_shared_from_this<RTPSession> {
  public:
    static constexpr size_t maxPayload = 1300;
    static constexpr size_t headerSize = 12;
    static constexpr size_t sdesSize = 52;
    static constexpr size_t senderReportSize = 28;
    // A session without a report or a set-up for this long is taken for gone.
    static constexpr int64_t kExpireTime = 5000000;

    explicit RTPSession(boost::asio::io_context& ioService);
    virtual ~RTPSession();
    RTPSession(const RTPSession&) = delete;
    RTPSession& operator=(const RTPSession&) = delete;

    bool init(const std::string& channelId, const boost::asio::ip::address& peer);
    void setTrackCount(size_t count);
    void setup(int index, uint16_t rtpPort, uint16_t rtcpPort, const std::string& url);
    void play(int index);
    void stop();
    void close();
    bool isExpired() const;
    std::string rtpInfo(int index) const;
    uint16_t rtpPort() const;
    const std::string& channelId() const { return channelId_; }

    size_t writeRtpHeader(RTPStream& stream, uint32_t timestamp, uint8_t* buffer) const;
    void countPacket(RTPStream& stream, size_t payloadBytes);
    size_t writeSdes(const RTPStream& stream, uint8_t* buffer) const;
    size_t writeSenderReport(const RTPStream& stream, uint32_t timestamp, uint8_t* buffer);

    // NTP time (seconds since 1900-01-01 00:00 UTC and a 32-bit fraction) for sender reports.
    virtual void reportTime(uint32_t& seconds, uint32_t& fraction);
    virtual void onRTCP(const uint8_t* data, size_t length, RTPStream& stream);

    std::vector<RTPStream>& streams() { return streams_; }
    boost::asio::ip::udp::socket& rtpSocket() { return rtpSocket_; }
    boost::asio::ip::udp::socket& rtcpSocket() { return rtcpSocket_; }
    const boost::asio::ip::address& peer() const { return peer_; }
    bool tracksInitialised() const { return initialised_; }

  private:
    bool openSocket(boost::asio::ip::udp::socket& socket, const char* family);
    bool bindPort(boost::asio::ip::udp::socket& socket, uint16_t port);
    bool takePortPair();
    void startReceive(bool rtcp);
    void onReceive(bool rtcp, const boost::system::error_code& error, size_t length);
    void releasePorts();

    boost::asio::ip::address peer_;
    boost::asio::ip::address local_;
    std::string channelId_;
    int64_t lastActivity_ = 0;
    bool receiving_ = false;
    bool initialised_ = false;
    boost::asio::ip::udp::socket rtpSocket_;
    boost::asio::ip::udp::socket rtcpSocket_;
    uint16_t rtpLocalPort_ = 0;
    uint16_t rtcpLocalPort_ = 0;
    std::vector<RTPStream> streams_;
    std::vector<uint8_t> rtpBuffer_;
    std::vector<uint8_t> rtcpBuffer_;
    boost::asio::ip::udp::endpoint rtpSender_;
    boost::asio::ip::udp::endpoint rtcpSender_;
};

}  // namespace core::entrance::rtl
