#include "engine/front/common/SystemUtils.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "engine/front/common/ByteOrder.h"

namespace {

using namespace core::common;

TEST(SystemUtilsTest, TypeAndErrorNames) {
    EXPECT_STREQ(getChannelTypeName(0), "vod");
    EXPECT_STREQ(getChannelTypeName(3), "stream");
    EXPECT_STREQ(getChannelTypeName(4), "unknown");
    EXPECT_STREQ(getChannelTypeName(-1), "unknown");
    EXPECT_STREQ(getPieceTypeName(1), "pn");
    EXPECT_STREQ(getPieceTypeName(2), "unknown");
    EXPECT_STREQ(getErrorName(0), "success");
    EXPECT_STREQ(getErrorName(2), "no_such_file_or_directory");
    EXPECT_STREQ(getErrorName(ECONNREFUSED), "connection_refused");
    EXPECT_STREQ(getErrorName(15), "Unknown errcode");  // ENOTBLK has no portable name
    EXPECT_STREQ(getErrorName(4000), "Unknown errcode");
    EXPECT_STREQ(errcName(EEXIST), "file_exists");
    EXPECT_EQ(getErrorString(ENOENT), "No such file or directory");
    setLastError(EEXIST);
    EXPECT_EQ(getLastError(), EEXIST);
    setLastError(EEXIST);
    EXPECT_EQ(getErrorString(-1), "File exists");
}

TEST(SystemUtilsTest, EnvironmentAndIds) {
    setenv("ECA_TEST_VARIABLE", "value", 1);
    std::string value;
    EXPECT_TRUE(getEnvironment("ECA_TEST_VARIABLE", value));
    EXPECT_EQ(value, "value");
    unsetenv("ECA_TEST_VARIABLE");
    EXPECT_FALSE(getEnvironment("ECA_TEST_VARIABLE", value));
    EXPECT_EQ(getProcessId(), static_cast<uint32_t>(getpid()));
    EXPECT_NE(getThreadId(), 0u);
}

TEST(SystemUtilsTest, BigEndianReadsAndWrites) {
    uint8_t bytes[8];
    writeUint64BE(bytes, 0x0102030405060708ULL);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[7], 8);
    EXPECT_EQ(readUint64BE(bytes), 0x0102030405060708ULL);
    EXPECT_EQ(readUint32BE(bytes + 4), 0x05060708u);
    writeUint16BE(bytes, 0xABCD);
    EXPECT_EQ(readUint16BE(bytes), 0xABCD);
    EXPECT_EQ(networkToHost32(hostToNetwork32(0x11223344)), 0x11223344u);
    EXPECT_EQ(hostToNetwork16(0x0102), 0x0201);
}

}  // namespace
