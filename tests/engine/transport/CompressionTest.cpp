#include "engine/transport/Compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/support/Compressed.h"
#include "tests/support/MissingTool.h"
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

TEST(CompressionTest, GzipOutputIsReadByGunzip) {
    std::string out;
    ASSERT_EQ(deflateData("abc", 3, out, 9, true), 0);
    EXPECT_EQ(out.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10));
    EXPECT_EQ(standardInflate(out, 16 + 15), "abc");

    testing_support::TempHome home(false);
    if (testing_support::findTool("gzip").empty())
        SKIP_FOR_MISSING_TOOL() << "gzip not installed";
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
    std::string raw = testing_support::rawDeflate(body);
    for (bool gzip : {false, true}) {
        out.clear();
        EXPECT_EQ(inflateData(raw.data(), raw.size(), out, gzip), 0) << gzip;
        EXPECT_EQ(out, body) << gzip;
    }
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

std::string sampleBody() {
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += "line " + std::to_string(i * 7919 % 1000) + "\n";
    return body;
}

// A body cut anywhere before its end is a failure, never a shorter success, and its code is not the
// size limit's.
TEST(CompressionTest, TruncatedBodiesFail) {
    std::string body = sampleBody();
    std::string zlibStream, gzipMember;
    ASSERT_EQ(deflateData(body.data(), body.size(), zlibStream, 9, false), 0);
    ASSERT_EQ(deflateData(body.data(), body.size(), gzipMember, 9, true), 0);
    const struct {
        const char* name;
        const std::string& packed;
        bool gzip;
    } cases[] = {{"zlib", zlibStream, false},
                 {"zlib read as gzip", zlibStream, true},
                 {"gzip", gzipMember, true},
                 {"raw deflate", testing_support::rawDeflate(body), false}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::string out;
        ASSERT_EQ(inflateData(item.packed.data(), item.packed.size(), out, item.gzip), 0);
        ASSERT_EQ(out, body);
        for (size_t cut = 1; cut < item.packed.size(); ++cut) {
            int result = inflateData(item.packed.data(), cut, out, item.gzip);
            ASSERT_NE(result, 0) << "cut at " << cut << " of " << item.packed.size();
            ASSERT_NE(result, kInflateTooLarge);
        }
        EXPECT_EQ(inflateData(item.packed.data(), item.packed.size() / 2, out, item.gzip), Z_BUF_ERROR);
    }
}

// A zlib stream of one stored block that also parses as raw deflate data from its first byte: the
// header byte opens a stored block whose length check the next bytes pass, and the blocks that
// follow run to the end of the input without an error.
std::string storedZlibAlsoReadableAsRaw() {
    const size_t length = 0xFEFE;
    std::string data;
    for (size_t i = 0; i < length; ++i)
        data.push_back("\x00\x00\x00\xff\xff"[i % 5]);
    // The last block the raw reading meets announces more bytes than remain.
    data.replace(65270, 5, std::string("\x00\x00\x10\xff\xef", 5));
    std::string stream("\x78\x01\x01", 3);
    for (unsigned value : {unsigned(length), unsigned(~length)}) {
        stream.push_back(static_cast<char>(value & 0xFF));
        stream.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    stream += data;
    uLong adler = adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(length));
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(static_cast<char>((adler >> shift) & 0xFF));
    return stream;
}

// A damaged check value is a data error; it is not retried as raw deflate data.
TEST(CompressionTest, DamagedCheckValuesFail) {
    std::string stored = storedZlibAlsoReadableAsRaw();
    EXPECT_EQ(standardInflate(stored, 15).size(), 0xFEFEu);
    std::string decoded;
    EXPECT_EQ(inflateData(stored.data(), stored.size(), decoded, false), 0);
    EXPECT_EQ(decoded.size(), 0xFEFEu);

    std::string body = sampleBody();
    std::string zlibStream, gzipMember, out;
    ASSERT_EQ(deflateData(body.data(), body.size(), zlibStream, 9, false), 0);
    ASSERT_EQ(deflateData(body.data(), body.size(), gzipMember, 9, true), 0);
    const struct {
        const char* name;
        std::string packed;
        size_t damagedFromEnd;
        bool gzip;
    } cases[] = {
        {"zlib Adler-32", zlibStream, 1, false},     {"zlib Adler-32 read as gzip", zlibStream, 4, true},
        {"gzip CRC-32", gzipMember, 8, true},        {"gzip length", gzipMember, 1, true},
        {"stored block Adler-32", stored, 1, false}, {"stored block Adler-32 read as gzip", stored, 1, true}};
    for (auto item : cases) {
        SCOPED_TRACE(item.name);
        item.packed[item.packed.size() - item.damagedFromEnd] ^= 0x01;
        EXPECT_EQ(inflateData(item.packed.data(), item.packed.size(), out, item.gzip), Z_DATA_ERROR);
    }
}

TEST(CompressionTest, SizeLimitHasItsOwnCode) {
    std::string body = sampleBody();
    std::string packed, out;
    ASSERT_EQ(deflateData(body.data(), body.size(), packed, 9, false), 0);
    int result = inflateData(packed.data(), packed.size(), out, false, body.size() / 2);
    EXPECT_EQ(result, kInflateTooLarge);
    for (int code : {Z_OK, Z_STREAM_END, Z_NEED_DICT, Z_ERRNO, Z_STREAM_ERROR, Z_DATA_ERROR, Z_MEM_ERROR,
                     Z_BUF_ERROR, Z_VERSION_ERROR})
        EXPECT_NE(result, code);
}

// A damaged header byte must not turn a zlib stream or a gzip member into raw deflate data that
// "decodes" to other bytes: every damage of one of the first header bytes fails, or (when only the
// informational level bits changed along with a still valid check) gives the body itself.
TEST(CompressionTest, DamagedHeadersFail) {
    // A short body too: its deflate data read from a damaged first byte on can end where the body does.
    for (const std::string& body : {sampleBody(), std::string("\xfb\x30")}) {
        for (bool asGzip : {false, true}) {
            for (int level : {1, 6, 9}) {
                std::string packed;
                ASSERT_EQ(deflateData(body.data(), body.size(), packed, level, asGzip), 0);
                for (size_t at : {0, 1, 2, 3}) {
                    for (int mask = 1; mask < 256; ++mask) {
                        std::string damaged = packed;
                        damaged[at] = static_cast<char>(damaged[at] ^ mask);
                        for (bool gzip : {false, true}) {
                            std::string out;
                            int result = inflateData(damaged.data(), damaged.size(), out, gzip);
                            EXPECT_TRUE(result != 0 || out == body)
                                << body.size() << " bytes as " << (asGzip ? "gzip member" : "zlib stream")
                                << ", level " << level << ", byte " << at << " ^ " << mask
                                << (gzip ? ", read as gzip" : "");
                        }
                    }
                }
            }
        }
    }
}

// Raw deflate data is whole only when it ends where the body ends: bytes after its last block are
// something else, so the body is refused.
TEST(CompressionTest, RawDeflateWithTrailingBytesFails) {
    std::string body = sampleBody();
    std::string raw = testing_support::rawDeflate(body);
    std::string out;
    ASSERT_EQ(inflateData(raw.data(), raw.size(), out, false), 0);
    EXPECT_EQ(out, body);
    std::string trailing = raw + "tail";
    EXPECT_EQ(inflateData(trailing.data(), trailing.size(), out, false), Z_DATA_ERROR);
}

}  // namespace
}  // namespace core::tarnel
