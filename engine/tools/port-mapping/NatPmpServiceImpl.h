#pragma once
// Asks a NAT-PMP gateway (RFC 6886) for its external address and then for a port mapping over UDP; the
// fallback of the port mapping service when no UPnP gateway answered.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/tools/port-mapping/MapInfo.h"

namespace boost::asio {
class io_context;
}

namespace tools::upnp {

class NatPmpServiceImpl : public std::enable_shared_from_this<NatPmpServiceImpl> {
  public:
    NatPmpServiceImpl(boost::asio::io_context& ioService, MapEventListener* front,
                      const MapSettings& settings);
    virtual ~NatPmpServiceImpl();

    void map(const MapInfo& request);
    void stop();
    // False while the run goes on: a failure reported then (no gateway known yet) may still be followed
    // by a result from the built-in gateway address.
    bool runEnded() const { return finished_; }

    // 2 for "tcp", 1 for "udp" (any case), 0 otherwise.
    static int natPmpOpcode(const std::string& protocol);
    // 0, or the error of a reply's version, opcode or result code.
    static int parseNatPmpReply(const uint8_t* reply);
    // The gateway of the default route from /proc/net/route; empty when there is none.
    static std::string defaultRouteGateway();

  private:
    struct Network;

    void startRun(const MapInfo& request);
    void onSearchDeviceTimer();
    void armRetransmit();
    void onRetransmitTimer();
    void send(const uint8_t* data, size_t size);
    void onWrite(int error, const std::string& message);
    void onRead(int error, const std::string& message, size_t count);
    void handleExternalAddressReply();
    void handleMappingReply();
    void report(bool success);

    MapEventListener* front_;
    boost::asio::io_context& ioService_;
    MapSettings settings_;
    std::unique_ptr<Network> net_;
    std::array<uint8_t, 12> mappingRequest_{};
    MapInfo current_;
    int retransmits_ = 0;
    int phase_ = 2;
    bool finished_ = false;
    bool stopped_ = false;
};

}  // namespace tools::upnp
