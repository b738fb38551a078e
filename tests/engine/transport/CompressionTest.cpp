#include "engine/transport/Compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/support/TestSupport.h"

namespace core::tarnel {
namespace {

// Decodes with zlib directly, as any standard reader would.
std::string standardInflate(const std::string& data, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, windowBits), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out(1 << 20, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

std::string rawDeflate(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(data.size() + 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(CompressionTest, GzipOutputIsReadByGunzip) {
    std::string out;
    ASSERT_EQ(deflateData("abc", 3, out, 9, true), 0);
    EXPECT_EQ(out.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10));
    EXPECT_EQ(standardInflate(out, 16 + 15), "abc");

    testing_support::TempHome home(false);
    if (testing_support::findTool("gzip").empty())
        GTEST_SKIP() << "gzip not installed";
    testing_support::writeFile(home.path() / "a.gz", out);
    std::string decoded;
    ASSERT_EQ(testing_support::runCommand("gzip -dc " + (home.path() / "a.gz").string(), &decoded), 0);
    EXPECT_EQ(decoded, "abc");
}

TEST(CompressionTest, RoundTripsLargeBodiesInBothFormats) {
    std::string body;
    for (int i = 0; i < 50000; ++i)
        body += std::to_string(i * 7919 % 1000) + ",";
    for (bool gzip : {false, true}) {
        std::string packed;
        ASSERT_EQ(deflateData(body.data(), body.size(), packed, 9, gzip), 0);
        EXPECT_EQ(standardInflate(packed, gzip ? 31 : 15), body);
        std::string unpacked;
        ASSERT_EQ(inflateData(packed.data(), packed.size(), unpacked, gzip), 0);
        EXPECT_EQ(unpacked, body);
    }
}

TEST(CompressionTest, InflateAcceptsRawDeflateZlibAndGzip) {
    std::string body(5000, 'x');
    std::string zlibStream, gzipMember, out;
    deflateData(body.data(), body.size(), zlibStream, 9, false);
    deflateData(body.data(), body.size(), gzipMember, 9, true);
    std::string raw = rawDeflate(body);
    EXPECT_EQ(inflateData(raw.data(), raw.size(), out, false), 0);
    EXPECT_EQ(out, body);
    EXPECT_EQ(inflateData(zlibStream.data(), zlibStream.size(), out, true), 0);
    EXPECT_EQ(out, body);
    EXPECT_EQ(inflateData(gzipMember.data(), gzipMember.size(), out, true), 0);
    EXPECT_EQ(out, body);
}

TEST(CompressionTest, CorruptAndEmptyInputs) {
    std::string out = "stale";
    EXPECT_EQ(inflateData("", 0, out, true), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(deflateData("", 0, out, 9, true), 0);
    EXPECT_TRUE(out.empty());
    std::string garbage = "\xff\xfe\xfd\xfc garbage that is not deflate";
    EXPECT_EQ(inflateData(garbage.data(), garbage.size(), out, false), Z_DATA_ERROR);
}

TEST(CompressionTest, InflateStopsAtTheSizeLimit) {
    // 64 MiB of zeros compresses to a few tens of kilobytes: the classic decompression bomb.
    std::string zeros(size_t(8) << 20, '\0');
    std::string packed;
    ASSERT_EQ(deflateData(zeros.data(), zeros.size(), packed, 9, true), 0);
    std::string out;
    EXPECT_EQ(inflateData(packed.data(), packed.size(), out, true, size_t(1) << 20), kInflateTooLarge);
    EXPECT_LE(out.size(), size_t(1) << 20);
    EXPECT_EQ(inflateData(packed.data(), packed.size(), out, true), 0);
    EXPECT_EQ(out.size(), zeros.size());
}

}  // namespace
}  // namespace core::tarnel
