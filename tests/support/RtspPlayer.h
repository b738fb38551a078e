#pragma once
// The RTSP player side of a test: a control connection to a local RTSP server, the UDP port pair the
// player receives RTP on, and the receiver reports a live player sends back to keep its session.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct RtspReply {
    int status = 0;
    std::string head;
    std::string body;
    // The value of a header of the head (the name in any case); empty when absent.
    std::string header(const std::string& name) const;
};

// One RTSP client connection to 127.0.0.1: requests go out one at a time on it, each reply read whole.
class RtspClient {
  public:
    explicit RtspClient(uint16_t port);
    ~RtspClient();
    RtspClient(const RtspClient&) = delete;
    RtspClient& operator=(const RtspClient&) = delete;

    // Sends the request as it is; status 0 when the connection failed or closed before a whole reply.
    RtspReply request(const std::string& text);

  private:
    int fd_ = -1;
    bool connected_ = false;
    std::string input_;
};

// A UDP socket on a free even port of 127.0.0.1 and the port after it, as an RTSP player holds them;
// receives wait at most 30 s. `first` is 0 when no pair was free.
struct ClientPorts {
    ClientPorts();
    ~ClientPorts();
    ClientPorts(const ClientPorts&) = delete;
    ClientPorts& operator=(const ClientPorts&) = delete;

    int rtp = -1;
    int rtcp = -1;
    uint16_t first = 0;
};

// A live player's receiver reports: every 200 ms one from the player's RTCP socket to the RTCP port of
// each of its sessions, which keeps a playing session from being taken for gone.
class ReceiverReports {
  public:
    explicit ReceiverReports(int fd);
    ~ReceiverReports();
    ReceiverReports(const ReceiverReports&) = delete;
    ReceiverReports& operator=(const ReceiverReports&) = delete;

    void add(uint16_t serverRtcpPort);

  private:
    void run();

    int fd_;
    std::mutex mutex_;
    std::vector<uint16_t> ports_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testing_support
