#include "engine/tools/reports/VendorReport.h"

#include <array>
#include <cstdio>

#include "engine/front/common/Text.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"

namespace logic::base {

namespace {

constexpr const char* kVendor = "ydx";
constexpr const char* kUuidPlaceholder = "ORVU_TV_UUID_PADDING";
constexpr int kVersionPrefix = 1022;

// The vendor's table, indexed by a nibble of the input (high index part) and a nibble of the state:
// the entries of a nibble-wise CRC-16 (reflected polynomial 0x8408) of the two nibbles combined.
constexpr std::array<uint16_t, 256> makeVendorTable() {
    std::array<uint16_t, 16> nibble{};
    for (uint16_t i = 0; i < 16; ++i) {
        uint16_t value = i;
        for (int bit = 0; bit < 4; ++bit)
            value = (value & 1) != 0 ? static_cast<uint16_t>((value >> 1) ^ 0x8408)
                                     : static_cast<uint16_t>(value >> 1);
        nibble[i] = value;
    }
    std::array<uint16_t, 256> table{};
    for (size_t input = 0; input < 16; ++input)
        for (size_t state = 0; state < 16; ++state)
            table[input * 16 + state] = nibble[input ^ state];
    return table;
}

constexpr std::array<uint16_t, 256> kVendorTable = makeVendorTable();

std::string queryValue(const core::tarnel::Url& url, const char* key) {
    auto found = url.query.find(key);
    return found == url.query.end() ? std::string() : found->second;
}

uint16_t checksumOf(const std::string& input) {
    uint16_t state = 0;
    for (unsigned char byte : input) {
        const uint16_t half = kVendorTable[(byte & 0x0F) * 16 + (state & 0x0F)] ^ (state >> 4);
        state = kVendorTable[(byte >> 4) * 16 + (half & 0x0F)] ^ (half >> 4);
    }
    return state;
}

uint16_t checksumOf(const core::tarnel::Url& url) {
    return checksumOf(queryValue(url, "rt") + queryValue(url, "oid") + queryValue(url, "im") +
                      queryValue(url, "t") + queryValue(url, "data"));
}

}  // namespace

uint16_t vendorUrlChecksum(const std::string& url) {
    core::tarnel::Url parsed;
    parsed.parse(url);
    return checksumOf(parsed);
}

std::string rewriteVendorUrl(const VendorReportItem& item, const core::tarnel::Enviroment& enviroment) {
    core::tarnel::Url url;
    url.parse(item.url);
    auto vendor = url.query.find("vendor");
    if (vendor == url.query.end() || vendor->second != kVendor)
        return item.url;
    const std::string mapped = enviroment.mapDomain(url.host);
    if (!mapped.empty())
        url.host = mapped;
    std::string& data = url.query["data"];
    core::common::replaceAll(data, kUuidPlaceholder, item.uuid);
    url.query["cuid"] = item.cuid;
    url.query["vrn"] = std::to_string(kVersionPrefix) + "." + item.segmentId;
    // The checksum reads the keys it covers, so they end up present even when the playlist left them out.
    for (const char* key : {"rt", "oid", "im", "t"})
        url.query[key];
    char hex[8];
    std::snprintf(hex, sizeof(hex), "%x", static_cast<unsigned>(checksumOf(url)));
    url.query["s"] = hex;
    return url.toString();
}

}  // namespace logic::base
