#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/tools/reports/VendorReport.h"
#include "engine/transport/Enviroment.h"
#include "engine/transport/Url.h"

namespace {

using logic::base::rewriteVendorUrl;
using logic::base::VendorReportItem;
using logic::base::vendorUrlChecksum;

core::tarnel::Url parsed(const std::string& text) {
    core::tarnel::Url url;
    url.parse(text);
    return url;
}

class VendorReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        enviroment.rootDomain = "root";
        enviroment.domainHostTables["root"]["ad.example"] = "ad.mapped.example";
    }
    VendorReportItem item(const std::string& url, const std::string& segmentId = "15") {
        return VendorReportItem{"cu-1", "UU-9", segmentId, url};
    }
    core::tarnel::Enviroment enviroment;
};

TEST_F(VendorReportTest, OtherVendorsAreRequestedExactlyAsGiven) {
    for (const std::string url : {"http://ad.example/m?x=1&b=%20", "http://ad.example/m?vendor=ydx2&data=a",
                                  "http://ad.example/m?vendor=YDX"})
        EXPECT_EQ(rewriteVendorUrl(item(url), enviroment), url);
}

TEST_F(VendorReportTest, VendorUrlGetsIdentifiersSegmentAndChecksum) {
    const struct {
        const char* url;
        const char* segmentId;
        bool withCuid;
        const char* host;
        const char* data;
        const char* cuid;
        const char* vrn;
        // The keys the checksum covers, in the URL form the checksum is taken of.
        const char* summed;
    } cases[] = {
        {"http://ad.example/m?vendor=ydx&data=ORVU_TV_UUID_PADDINGxORVU_TV_UUID_PADDING&rt=2&oid=7&im=i&t=9"
         "&cuid=old&s=old",
         "15", true, "ad.mapped.example", "UU-9xUU-9", "cu-1", "1022.15",
         "http://h/?rt=2&oid=7&im=i&t=9&data=UU-9xUU-9"},
        // Missing keys come out empty and the checksum covers only the data.
        {"http://other.example/m?vendor=ydx&data=abc", "0", false, "other.example", "abc", "", "1022.0",
         "http://h/?data=abc"},
    };
    for (const auto& c : cases) {
        auto given = item(c.url, c.segmentId);
        if (!c.withCuid)
            given.cuid.clear();
        const auto out = parsed(rewriteVendorUrl(given, enviroment));
        EXPECT_EQ(out.host, c.host) << c.url;
        for (const char* key : {"rt", "oid", "im", "t", "cuid"})
            EXPECT_EQ(out.query.count(key), 1u) << key << " of " << c.url;
        EXPECT_EQ(out.query.at("cuid"), c.cuid) << c.url;
        EXPECT_EQ(out.query.at("data"), c.data) << c.url;
        EXPECT_EQ(out.query.at("vrn"), c.vrn) << c.url;
        char hex[8];
        std::snprintf(hex, sizeof(hex), "%x", vendorUrlChecksum(c.summed));
        EXPECT_EQ(out.query.at("s"), hex) << c.url;
    }
}

TEST_F(VendorReportTest, ChecksumIsNibbleWiseCrcOfTheJoinedValues) {
    EXPECT_EQ(vendorUrlChecksum("http://h/"), 0);
    EXPECT_EQ(parsed(rewriteVendorUrl(item("http://h/m?vendor=ydx"), enviroment)).query.at("s"), "0");
    // The standard check value of this CRC over "123456789", split across the keys in their order.
    EXPECT_EQ(vendorUrlChecksum("http://h/?data=123456789"), 0x2189);
    EXPECT_EQ(vendorUrlChecksum("http://h/?t=45&data=6789&oid=2&rt=1&im=3"), 0x2189);
}

}  // namespace
