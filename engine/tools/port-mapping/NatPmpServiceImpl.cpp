#include "engine/tools/port-mapping/NatPmpServiceImpl.h"

#include <arpa/inet.h>
#include <cerrno>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/front/common/Log.h"
#include "engine/front/common/LoopbackGuard.h"

namespace tools::upnp {

using core::common::Log;
namespace asio = boost::asio;
using udp = asio::ip::udp;

namespace {

const uint8_t kExternalAddressRequest[16] = {};

std::string lowerCase(std::string text) {
    for (auto& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

struct NatPmpServiceImpl::Network {
    explicit Network(asio::io_context& io) : socket(io), timer(io) {}
    udp::socket socket;
    udp::endpoint gateway;
    udp::endpoint sender;
    asio::steady_timer timer;
    std::array<uint8_t, 1500> reply{};
};

NatPmpServiceImpl::NatPmpServiceImpl(asio::io_context& ioService, MapEventListener* front,
                                     const MapSettings& settings)
    : front_(front), ioService_(ioService), settings_(settings), net_(std::make_unique<Network>(ioService)) {
    boost::system::error_code error;
    net_->socket.open(udp::v4(), error);
    net_->gateway =
        udp::endpoint(asio::ip::make_address_v4(settings.natPmpFallbackGateway, error), settings.natPmpPort);
}

NatPmpServiceImpl::~NatPmpServiceImpl() {
    Log::trace("NatPmpServiceImpl::~NatPmpServiceImpl(%d)::Object destoryed!", __LINE__);
}

int NatPmpServiceImpl::natPmpOpcode(const std::string& protocol) {
    const std::string lowered = lowerCase(protocol);
    return lowered == "tcp" ? 2 : lowered == "udp" ? 1 : 0;
}

int NatPmpServiceImpl::parseNatPmpReply(const uint8_t* reply) {
    if (reply[0] != 0) {
        return -14;
    }
    if (reply[1] < 128 || reply[1] > 130) {
        return -15;
    }
    const int result = (reply[2] << 8) | reply[3];
    switch (result) {
        case 0:
            return 0;
        case 1:
            return -14;
        case 2:
            return -51;
        case 3:
            return -52;
        case 4:
            return -53;
        case 5:
            return -15;
        default:
            return -49;
    }
}

std::string NatPmpServiceImpl::defaultRouteGateway() {
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway;
        if (!(fields >> name >> destination >> gateway) || destination != "00000000") {
            continue;
        }
        in_addr address{};
        address.s_addr = static_cast<uint32_t>(std::stoul(gateway, nullptr, 16));
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address, text, sizeof(text));
        return text;
    }
    return {};
}

void NatPmpServiceImpl::map(const MapInfo& request) {
    auto self = shared_from_this();
    asio::post(ioService_, [self, request] { self->startRun(request); });
}

void NatPmpServiceImpl::stop() {
    boost::system::error_code ignored;
    net_->timer.cancel();
    net_->socket.close(ignored);
    stopped_ = true;
}

void NatPmpServiceImpl::startRun(const MapInfo& request) {
    current_ = request;
    current_.description = "VRN-NAT-PMP";
    retransmits_ = 0;
    phase_ = 0;
    finished_ = false;
    onSearchDeviceTimer();
    armRetransmit();
}

void NatPmpServiceImpl::onSearchDeviceTimer() {
    Log::trace("tools::upnp::NatPmpServiceImpl::onSearchDeviceTimer(%d)::begin to search device", __LINE__);
    const std::string gateway =
        settings_.natPmpGateway.empty() ? defaultRouteGateway() : settings_.natPmpGateway;
    boost::system::error_code error;
    const auto address = asio::ip::make_address_v4(gateway, error);
    if (gateway.empty() || error) {
        current_.status = MapInfo::kSearchFailed;
        report(false);
        net_->timer.cancel();
        return;
    }
    net_->gateway = udp::endpoint(address, settings_.natPmpPort);
    Log::trace("tools::upnp::NatPmpServiceImpl::onSearchDeviceTimer(%d)::Get gateway IP address %s", __LINE__,
               gateway.c_str());
    send(kExternalAddressRequest, sizeof(kExternalAddressRequest));
}

void NatPmpServiceImpl::armRetransmit() {
    net_->timer.expires_after(std::chrono::seconds(2));
    std::weak_ptr<NatPmpServiceImpl> weak = shared_from_this();
    net_->timer.async_wait([weak](const boost::system::error_code& error) {
        if (error) {
            return;
        }
        if (auto self = weak.lock()) {
            self->onRetransmitTimer();
        }
    });
}

void NatPmpServiceImpl::onRetransmitTimer() {
    if (finished_) {
        return;
    }
    const int taken = retransmits_++;
    if (taken >= 10) {
        finished_ = true;
        if (phase_ == 0) {
            current_.status = MapInfo::kNoGateway;
            report(false);
        }
        return;
    }
    if (phase_ == 0) {
        send(kExternalAddressRequest, sizeof(kExternalAddressRequest));
    } else if (phase_ == 1) {
        send(mappingRequest_.data(), mappingRequest_.size());
    } else {
        return;
    }
    armRetransmit();
}

void NatPmpServiceImpl::send(const uint8_t* data, size_t size) {
    auto self = shared_from_this();
    if (!core::common::LoopbackGuard::allow(net_->gateway.address().to_string(), "nat-pmp")) {
        onWrite(EACCES, "outside loopback");
        return;
    }
    net_->socket.async_send_to(asio::buffer(data, size), net_->gateway,
                               [self](const boost::system::error_code& error, size_t) {
                                   self->onWrite(error ? error.value() : 0, error ? error.message() : "");
                               });
}

void NatPmpServiceImpl::onWrite(int error, const std::string& message) {
    if (error != 0) {
        Log::trace("tools::upnp::NatPmpServiceImpl::onWriteSearchDevice(%d)::Inner sock error %s", __LINE__,
                   message.c_str());
        return;
    }
    auto self = shared_from_this();
    net_->socket.async_receive_from(asio::buffer(net_->reply), net_->sender,
                                    [self](const boost::system::error_code& e, size_t count) {
                                        self->onRead(e ? e.value() : 0, e ? e.message() : "", count);
                                    });
}

void NatPmpServiceImpl::onRead(int error, const std::string& message, size_t count) {
    if (error != 0) {
        net_->timer.cancel();
        finished_ = true;
        Log::trace("tools::upnp::NatPmpServiceImpl::onReadSearchDeviceResponse(%d)::Inner sock error %s",
                   __LINE__, message.c_str());
        current_.status = error == ECONNREFUSED ? MapInfo::kNoGateway : MapInfo::kSearchFailed;
        report(false);
        return;
    }
    if (net_->sender.address() != net_->gateway.address()) {
        auto self = shared_from_this();
        net_->socket.async_receive_from(asio::buffer(net_->reply), net_->sender,
                                        [self](const boost::system::error_code& e, size_t n) {
                                            self->onRead(e ? e.value() : 0, e ? e.message() : "", n);
                                        });
        return;
    }
    // A short datagram leaves the rest of the buffer zero: the fixed offsets stay inside it.
    std::fill(net_->reply.begin() + static_cast<long>(std::min(count, net_->reply.size())), net_->reply.end(),
              0);
    const int code = parseNatPmpReply(net_->reply.data());
    if (code != 0) {
        current_.status = MapInfo::kNoGateway;
        phase_ = 2;
        finished_ = true;
        report(false);
        Log::trace(
            "tools::upnp::NatPmpServiceImpl::onReadSearchDeviceResponse(%d)::Try NAT-PMP Device,but it may "
            "be "
            "not,erroCode %d",
            __LINE__, code);
        return;
    }
    const uint8_t opcode = net_->reply[1];
    if (opcode == 128 && phase_ == 0) {
        handleExternalAddressReply();
    } else if ((opcode == 129 || opcode == 130) && phase_ == 1) {
        handleMappingReply();
    }
}

void NatPmpServiceImpl::handleExternalAddressReply() {
    const int opcode = natPmpOpcode(current_.protocol);
    if (opcode == 0) {
        current_.deviceModel = "NAP-PMP-DEVICE";
        current_.status = MapInfo::kBadProtocol;
        phase_ = 2;
        finished_ = true;
        report(false);
        return;
    }
    const uint32_t lifetime = current_.leaseDuration < 1 ? 604800u : current_.leaseDuration;
    mappingRequest_ = {0,
                       static_cast<uint8_t>(opcode),
                       0,
                       0,
                       static_cast<uint8_t>(current_.internalPort >> 8),
                       static_cast<uint8_t>(current_.internalPort),
                       static_cast<uint8_t>(current_.externalPort >> 8),
                       static_cast<uint8_t>(current_.externalPort),
                       static_cast<uint8_t>(lifetime >> 24),
                       static_cast<uint8_t>(lifetime >> 16),
                       static_cast<uint8_t>(lifetime >> 8),
                       static_cast<uint8_t>(lifetime)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, net_->reply.data() + 8, text, sizeof(text));
    current_.externalAddress = text;
    Log::trace("tools::upnp::NatPmpServiceImpl::onReadSearchDeviceResponse(%d)::Get external ip %s", __LINE__,
               text);
    send(mappingRequest_.data(), mappingRequest_.size());
    phase_ = 1;
}

void NatPmpServiceImpl::handleMappingReply() {
    const uint8_t* r = net_->reply.data();
    const uint32_t lifetime =
        (uint32_t{r[12]} << 24) | (uint32_t{r[13]} << 16) | (uint32_t{r[14]} << 8) | r[15];
    if (lifetime != 0) {
        current_.internalPort = static_cast<uint16_t>((r[8] << 8) | r[9]);
        current_.externalPort = static_cast<uint16_t>((r[10] << 8) | r[11]);
        current_.leaseDuration = lifetime;
        Log::trace(
            "tools::upnp::NatPmpServiceImpl::onReadMapLocalPortResponse(%d)::Map external port succsess %s "
            "%d-->%s:%d lifetime %d",
            __LINE__, current_.protocol.c_str(), current_.internalPort, current_.externalAddress.c_str(),
            current_.externalPort, static_cast<int>(lifetime));
        current_.deviceModel = "NAP-PMP-DEVICE";
        current_.status = MapInfo::kSuccess;
        phase_ = 2;
        finished_ = true;
        report(true);
    } else {
        Log::trace(
            "tools::upnp::NatPmpServiceImpl::onReadMapLocalPortResponse(%d)::Cancel map external port "
            "succsess "
            "%s %d-->%s:%d lifetime %d",
            __LINE__, current_.protocol.c_str(), current_.internalPort, current_.externalAddress.c_str(),
            current_.externalPort, 0);
    }
    phase_ = 2;
    finished_ = true;
}

void NatPmpServiceImpl::report(bool success) {
    if (!stopped_ && front_ != nullptr) {
        front_->onMapResult(current_, success);
    }
}

}  // namespace tools::upnp
