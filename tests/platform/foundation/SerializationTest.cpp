#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/XMLDictionary.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(JSONSerializationTest, ParsesOrReportsAnError) {
    nlohmann::json value;
    ASSERT_TRUE(JSONSerialization::JSONObjectWithData(R"({"a":[1,"中"]})", value));
    EXPECT_EQ(value["a"][1], "中");

    nlohmann::json untouched = "keep";
    std::shared_ptr<Error> error;
    EXPECT_FALSE(JSONSerialization::JSONObjectWithData("{\"a\":", untouched, &error));
    EXPECT_EQ(untouched, "keep");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), CocoaErrorDomain);
    EXPECT_EQ(error->code(), 3840);

    EXPECT_TRUE(JSONSerialization::JSONObjectWithData("12", untouched));
    EXPECT_FALSE(JSONSerialization::JSONObjectWithData("12", untouched, nullptr, true));
}

TEST(JSONSerializationTest, CompactAndPrettyText) {
    nlohmann::json value = {{"k", {1, 2}}};
    EXPECT_EQ(JSONSerialization::dataWithJSONObject(value), R"({"k":[1,2]})");
    EXPECT_EQ(JSONSerialization::prettyDataWithJSONObject(value), "{\n  \"k\": [\n    1,\n    2\n  ]\n}");
    // Broken UTF-8 from outside is written replaced, not thrown.
    EXPECT_EQ(JSONSerialization::dataWithJSONObject(std::string("a\xff")), "\"a\xEF\xBF\xBD\"");
}

class PropertyListTest : public ::testing::TestWithParam<PropertyListFormat> {};

TEST_P(PropertyListTest, RoundTripsEveryKind) {
    nlohmann::json value = {{"text", "菜单"},      {"int", -42},
                            {"big", 9000000000LL}, {"real", 0.5},
                            {"yes", true},         {"no", false},
                            {"list", {1, "two"}},  {"nested", {{"empty", nlohmann::json::object()}}}};
    std::string data;
    ASSERT_TRUE(PropertyListSerialization::dataWithPropertyList(value, GetParam(), data));
    EXPECT_EQ(data.rfind("bplist00", 0) == 0, GetParam() == PropertyListFormat::Binary);
    nlohmann::json back;
    PropertyListFormat found{};
    ASSERT_TRUE(PropertyListSerialization::propertyListWithData(data, back, &found));
    EXPECT_EQ(found, GetParam());
    EXPECT_EQ(back, value);
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListTest,
                         ::testing::Values(PropertyListFormat::XML, PropertyListFormat::Binary),
                         [](const auto& info) {
                             return info.param == PropertyListFormat::XML ? "XML" : "Binary";
                         });

TEST(PropertyListReadTest, ReadsDatesAndDataAndRefusesGarbage) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>when</key><date>2001-01-01T00:01:00Z</date>
<key>bytes</key><data>Zm9v</data>
</dict></plist>)";
    nlohmann::json value;
    ASSERT_TRUE(PropertyListSerialization::propertyListWithData(xml, value));
    EXPECT_DOUBLE_EQ(value["when"].get<double>(), 978307260.0);
    EXPECT_EQ(value["bytes"], "Zm9v");

    std::shared_ptr<Error> error;
    nlohmann::json untouched = 1;
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData("not a plist", untouched, nullptr, &error));
    EXPECT_EQ(untouched, 1);
    ASSERT_TRUE(error);
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData("", untouched));

    std::string out;
    EXPECT_FALSE(
        PropertyListSerialization::dataWithPropertyList({{"k", nullptr}}, PropertyListFormat::XML, out));
}

TEST(PropertyListReadTest, BinaryOutputIsReadableByPlistutil) {
    auto tool = testing_support::findTool("plistutil");
    if (tool.empty()) {
        GTEST_SKIP() << "plistutil not installed";
    }
    testing_support::TempHome home(false);
    std::string data;
    ASSERT_TRUE(PropertyListSerialization::dataWithPropertyList({{"CFBundleShortVersionString", "2.1.0"}},
                                                                PropertyListFormat::Binary, data));
    testing_support::writeFile(home.path() / "in.plist", data);
    std::string out;
    ASSERT_EQ(
        testing_support::runCommand(tool + " -i " + (home.path() / "in.plist").string() + " -o -", &out), 0);
    EXPECT_NE(out.find("<string>2.1.0</string>"), std::string::npos);
}

}  // namespace

TEST(XMLDictionary, ElementsAttributesRepeatsAndText) {
    Error error("", 0);
    auto dictionary = XMLDictionary::dictionaryForXMLString(
        "<root version=\"2\"><host>a.example</host><host>b.example</host><empty/></root>", &error);
    ASSERT_TRUE(dictionary.has_value());
    EXPECT_EQ((*dictionary)["root"]["version"], "2");
    EXPECT_EQ((*dictionary)["root"]["host"].size(), 2u);
    EXPECT_EQ((*dictionary)["root"]["host"][0]["text"], "a.example");
    EXPECT_TRUE((*dictionary)["root"]["empty"].is_object());
    EXPECT_FALSE(XMLDictionary::dictionaryForXMLString("<a><b></a>", &error).has_value());
    EXPECT_EQ(error.code(), 3840);
}
