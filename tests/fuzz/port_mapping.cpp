// What a home router answers the port mapper: an SSDP search reply (a status line and header lines over
// UDP), a UPnP device description (XML fetched from the reply's LOCATION) and a NAT-PMP reply.
// Input: one option byte (mod 3: 0 search reply, 1 description, 2 NAT-PMP reply); for a description
// the URL it was fetched from, up to a NUL byte, then the XML.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "engine/tools/port-mapping/NatPmpServiceImpl.h"
#include "engine/tools/port-mapping/UpnpServiceImpl.h"
#include "tests/fuzz/FuzzInput.h"

using tools::upnp::DeviceInfo;
using tools::upnp::NatPmpServiceImpl;
using tools::upnp::UpnpServiceImpl;

PALVUE_FUZZ_TARGET(port_mapping) {
    fuzz::FuzzInput input(data, size);
    switch (input.byte() % 3) {
        case 0: {
            std::map<std::string, std::string> headers;
            UpnpServiceImpl::parseSearchReply(input.restText(), headers);
            break;
        }
        case 1: {
            const std::string location = input.text();
            const std::string text = input.restText();
            DeviceInfo device;
            std::string serviceType;
            std::string controlUrl;
            if (UpnpServiceImpl::parseDeviceDescription(text, location, device, serviceType, controlUrl))
                fuzz::require(!controlUrl.empty(), "a usable service has a control URL");
            break;
        }
        default: {
            // The service reads into a datagram-sized buffer and zeroes what a short reply left.
            std::array<uint8_t, 1500> reply{};
            const auto rest = input.rest();
            std::copy_n(rest.begin(), std::min(rest.size(), reply.size()), reply.begin());
            const int code = NatPmpServiceImpl::parseNatPmpReply(reply.data());
            fuzz::require(code <= 0, "a reply is accepted or refused with an error");
            break;
        }
    }
    return 0;
}
