#pragma once
// The ad-monitor report URLs of a segment: those meant for one TV vendor's monitoring service get the
// device's identifiers, the segment and the vendor's checksum filled in before they are requested.

#include <cstdint>
#include <string>

namespace core::tarnel {
class Enviroment;
}

namespace logic::base {

// One ad-monitor URL of a segment with what the rewrite fills in.
struct VendorReportItem {
    std::string cuid;
    std::string uuid;
    std::string segmentId;
    std::string url;
};

// The URL to request for the item: other vendors' URLs exactly as the playlist gave them.
std::string rewriteVendorUrl(const VendorReportItem& item, const core::tarnel::Enviroment& enviroment);

// The vendor's check over the "rt", "oid", "im", "t" and "data" values of a URL.
uint16_t vendorUrlChecksum(const std::string& url);

}  // namespace logic::base
