/*
 * Checks the JSON, property list and XML readers and writers: what survives a round trip, what is
 * refused, and which error a refusal reports. Many tests run over a table of inputs marked as
 * accepted or refused. Several refusals also check that the caller's value was left alone. Binary
 * property lists are assembled byte by byte: bigEndian() encodes the numbers, utf16() and
 * nestedArrays() make objects, and binaryPlist() adds the header, offset table and trailer. Inputs
 * holding NUL bytes use the s literal suffix, without which the text would end at the first one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/XMLDictionary.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::string_literals;

// Returns part written times over, or an empty string for 0. A negative count must not be passed,
// because the cast would turn it into a huge reservation.
std::string repeated(const std::string& part, int times) {
    std::string out;
    out.reserve(part.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

// Documents nested past the limit are refused whole, without walking them down the stack.
TEST(JSONSerializationTest, NestingDeeperThanTheLimitIsRefused) {
    struct Case {
        std::string text;
        bool accepted;
    };
    // Replies nest at most 1000 levels deep.
    const int limit = 1000;
    // Refused rows are properly closed, so depth is the only reason to refuse them. In the third
    // row 999 objects and the inner array make exactly 1000 levels. The last row holds two texts:
    // an escaped quote must not end the first one, and the escaped backslash at its end must not
    // be taken as escaping the closing quote.
    const Case cases[] = {
        {repeated("[", limit) + repeated("]", limit), true},
        {repeated("[", limit + 1) + repeated("]", limit + 1), false},
        {repeated(R"({"a":)", limit - 1) + "[1]" + repeated("}", limit - 1), true},
        {repeated(R"({"a":)", 60000) + "1" + repeated("}", 60000), false},
        {repeated("[", 100000) + repeated("]", 100000), false},
        // Brackets inside texts, also after escaped quotes, are no levels.
        {R"({"s":")" + repeated("[", 2000) + R"("})", true},
        {R"(["\")" + repeated("{", 2000) + R"(\\",")" + repeated("]", 2000) + R"("])", true},
    };
    for (const auto& c : cases) {
        nlohmann::json value;
        std::shared_ptr<Error> error;
        // Prints the length on failure, since some of these texts run to hundreds of thousands of
        // bytes.
        EXPECT_EQ(JSONSerialization::JSONObjectWithData(c.text, value, &error), c.accepted) << c.text.size();
        if (c.accepted) {
            // The rows are already compact, so writing the value back must give the same bytes.
            EXPECT_EQ(JSONSerialization::dataWithJSONObject(value), c.text);
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), 3840);
        }
    }
}

TEST(JSONSerializationTest, ParsesOrReportsAnError) {
    nlohmann::json value;
    ASSERT_TRUE(JSONSerialization::JSONObjectWithData(R"({"a":[1,"中"]})", value));
    EXPECT_EQ(value["a"][1], "中");

    // Starts with a known value to show that a failed read does not write to its output.
    nlohmann::json untouched = "keep";
    std::shared_ptr<Error> error;
    EXPECT_FALSE(JSONSerialization::JSONObjectWithData("{\"a\":", untouched, &error));
    EXPECT_EQ(untouched, "keep");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), CocoaErrorDomain);
    EXPECT_EQ(error->code(), 3840);

    // A bare number is accepted as a whole document by default, and refused when the fourth
    // argument is true.
    EXPECT_TRUE(JSONSerialization::JSONObjectWithData("12", untouched));
    EXPECT_FALSE(JSONSerialization::JSONObjectWithData("12", untouched, nullptr, true));
}

// Of one array only the first elements are built; the rest of the text reads as a whole reading reads it.
TEST(JSONSerializationTest, KeepingTheFirstElementsOfOneArray) {
    // The path lists the member names leading from the top value to the array, and an empty path
    // means the top value itself. At most keep elements of that array are built.
    struct Case {
        const char* text;
        std::vector<std::string> path;
        std::size_t keep;
        // The compact text of what is read; none when the text is refused.
        std::optional<std::string> read;
    };
    // A keep of 0 gives an empty array and a keep beyond the length leaves all elements. The path
    // does not step into arrays, so feeds inside the data array stays whole, and an object at the
    // path is not cut. Where x comes first in the text, items comes first in the expected result
    // because nlohmann::json sorts object keys.
    const Case cases[] = {
        {R"({"items":[{"a":[1,2]},"s",3,{"b":{}}],"n":1})",
         {"items"},
         2,
         R"({"items":[{"a":[1,2]},"s"],"n":1})"},
        {R"({"items":[1,2,3,4],"n":1})", {"items"}, 2, R"({"items":[1,2],"n":1})"},
        {R"({"items":[1,2]})", {"items"}, 0, R"({"items":[]})"},
        {R"({"items":[true,null,false]})", {"items"}, 5, R"({"items":[true,null,false]})"},
        // Only the array at the path is cut, and the last of repeated members is the one kept.
        {R"({"x":{"items":[1,2,3]},"items":[[1],[2]]})",
         {"items"},
         1,
         R"({"items":[[1]],"x":{"items":[1,2,3]}})"},
        {R"({"data":{"feeds":[1,2,3]},"data":{"feeds":["a","b","c"]}})",
         {"data", "feeds"},
         1,
         R"({"data":{"feeds":["a"]}})"},
        {R"({"data":[{"feeds":[1,2,3]}]})", {"data", "feeds"}, 1, R"({"data":[{"feeds":[1,2,3]}]})"},
        {R"({"items":{"a":1,"b":2}})", {"items"}, 1, R"({"items":{"a":1,"b":2}})"},
        {R"([1,2,3])", {}, 1, "[1]"},
        // Brackets and quotes inside the texts of passed-over elements do not end the array.
        {R"({"items":["a","]\"}[",{"k":"]"}],"n":2})", {"items"}, 1, R"({"items":["a"],"n":2})"},
        // Text outside the passed-over elements is read as strictly as ever.
        {R"({"items":[1,2,3],"n":})", {"items"}, 1, std::nullopt},
        {R"({"items":[1,{"a":2},3)", {"items"}, 1, std::nullopt},
        {R"({"items":[1,2,3]} x)", {"items"}, 1, std::nullopt},
        {"{\"items\":[\"\xff\"]}", {"items"}, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        nlohmann::json value = "untouched";
        std::shared_ptr<Error> error;
        const bool read =
            JSONSerialization::JSONObjectWithDataKeepingFirst(c.text, value, c.path, c.keep, &error);
        // Must be an ASSERT: the branch below reads *c.read, which is empty for refused rows.
        ASSERT_EQ(read, c.read.has_value());
        if (read) {
            EXPECT_EQ(JSONSerialization::dataWithJSONObject(value), *c.read);
        } else {
            EXPECT_EQ(value, "untouched");
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), 3840);
        }
    }
    // The depth limit, 1000 levels, holds inside passed-over elements too.
    const int limit = 1000;
    nlohmann::json value;
    // The outer array is one level itself, so 1000 inner brackets make 1001 and are refused, while
    // 999 make 1000 and pass. With a keep of 1 the nested element is passed over in both calls.
    EXPECT_FALSE(JSONSerialization::JSONObjectWithDataKeepingFirst(
        "[1,\"a\"," + repeated("[", limit) + repeated("]", limit) + "]", value, {}, 1));
    EXPECT_TRUE(JSONSerialization::JSONObjectWithDataKeepingFirst(
        "[1,\"a\"," + repeated("[", limit - 1) + repeated("]", limit - 1) + "]", value, {}, 1));
    EXPECT_EQ(value, nlohmann::json::parse("[1]"));
}

TEST(JSONSerializationTest, CompactAndPrettyText) {
    // A braced list becomes an object when each element is a two-item list starting with a string.
    // The inner {1, 2} does not qualify and becomes an array.
    nlohmann::json value = {{"k", {1, 2}}};
    EXPECT_EQ(JSONSerialization::dataWithJSONObject(value), R"({"k":[1,2]})");
    EXPECT_EQ(JSONSerialization::prettyDataWithJSONObject(value), "{\n  \"k\": [\n    1,\n    2\n  ]\n}");
    // Broken UTF-8 from outside is written replaced, not thrown.
    EXPECT_EQ(JSONSerialization::dataWithJSONObject(std::string("a\xff")), "\"a\xEF\xBF\xBD\"");
}

// The format is the test parameter, so one body covers both the XML and the binary writer.
class PropertyListTest : public ::testing::TestWithParam<PropertyListFormat> {};

TEST_P(PropertyListTest, RoundTripsEveryKind) {
    // The big number does not fit in 32 bits, and 0.5 is exact in binary, so even the form that
    // goes through decimal text must compare equal.
    nlohmann::json value = {{"text", "菜单"},      {"int", -42},
                            {"big", 9000000000LL}, {"real", 0.5},
                            {"yes", true},         {"no", false},
                            {"list", {1, "two"}},  {"nested", {{"empty", nlohmann::json::object()}}}};
    std::string data;
    ASSERT_TRUE(PropertyListSerialization::dataWithPropertyList(value, GetParam(), data));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // data begins with the binary header. XML output must not.
    EXPECT_EQ(data.rfind("bplist00", 0) == 0, GetParam() == PropertyListFormat::Binary);
    nlohmann::json back;
    PropertyListFormat found{};
    ASSERT_TRUE(PropertyListSerialization::propertyListWithData(data, back, &found));
    // The reader works out the format from the data and reports it; it is not told which one to
    // expect.
    EXPECT_EQ(found, GetParam());
    EXPECT_EQ(back, value);
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListTest,
                         ::testing::Values(PropertyListFormat::XML, PropertyListFormat::Binary),
                         [](const auto& info) {
                             // This suffix replaces the index in the test name, so a failure shows
                             // which format broke.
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
    // Dates are read as seconds since 1970: 978307200 for the start of 2001, plus 60 for the one
    // minute.
    EXPECT_DOUBLE_EQ(value["when"].get<double>(), 978307260.0);
    // Data stays as its base64 text and is not decoded to foo.
    EXPECT_EQ(value["bytes"], "Zm9v");

    std::shared_ptr<Error> error;
    nlohmann::json untouched = 1;
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData("not a plist", untouched, nullptr, &error));
    EXPECT_EQ(untouched, 1);
    ASSERT_TRUE(error);
    EXPECT_FALSE(PropertyListSerialization::propertyListWithData("", untouched));

    std::string out;
    // Property lists have no null, so a value holding one cannot be written.
    EXPECT_FALSE(
        PropertyListSerialization::dataWithPropertyList({{"k", nullptr}}, PropertyListFormat::XML, out));
}

// Writes the low width bytes of value, highest first: 0x1234 in 2 bytes gives 0x12, 0x34. Higher
// bits are dropped without notice, so 300 in one byte becomes 44. The width must not exceed 8, or
// the shift would pass the size of the value.
std::string bigEndian(std::uint64_t value, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return out;
}

// A binary property list of `objects` (the first is the top one) with offsets and references of `width`
// bytes.
std::string binaryPlist(const std::vector<std::string>& objects, int width = 1) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        // Offsets count from the start of the data, so the first object is at 8, right after the
        // header. With a width of 1 no offset may pass 255, or bigEndian() would cut it.
        offsets.push_back(out.size());
        out += object;
    }
    std::uint64_t table = out.size();
    for (auto offset : offsets) {
        out += bigEndian(offset, width);
    }
    // The trailer is 32 bytes: six zeros, the offset width, the reference width, then three 8-byte
    // numbers for the object count, the top object (0) and the position of the offset table.
    out += std::string(6, '\0') + static_cast<char>(width) + static_cast<char>(width);
    return out + bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
}

// A UTF-16 string object.
std::string utf16(const std::u16string& text) {
    // The low four bits hold the length in UTF-16 units, so text may have at most 14 of them; 15
    // means that a separate length follows. For a, NUL, b the result is 0x63 and then 00 61 00 00
    // 00 62.
    std::string out(1, static_cast<char>(0x60 | text.size()));
    for (char16_t unit : text) {
        out += bigEndian(unit, 2);
    }
    return out;
}

// Arrays nested `levels` deep, each object referring to the next.
std::string nestedArrays(int levels) {
    std::vector<std::string> objects;
    // Three levels give an array pointing to object 1, one pointing to object 2, and an empty
    // array. For one level the loop adds nothing and only the empty array remains.
    for (int i = 0; i + 1 < levels; ++i) {
        objects.push_back("\xA1" + bigEndian(static_cast<std::uint64_t>(i + 1), 4));
    }
    objects.push_back("\xA0");
    // References need 4 bytes because the deepest case has 100000 objects, more than 2 bytes can
    // number.
    return binaryPlist(objects, 4);
}

// The library stops the process on some binary lists (U+0000 in UTF-16 text, deep nesting): such input
// must be refused before it gets there, while ordinary UTF-16 text still reads.
TEST(PropertyListReadTest, BinaryListsTheLibraryCannotTakeAreRefused) {
    struct Case {
        const char* name;
        std::string data;
        bool accepted;
    };
    const std::string ascii = "\x51v";
    // 0xD1 opens a dictionary of one entry, followed by its key and value references; 0xA1 opens
    // an array of one. The array holding itself refers to object 0, which is that array, so
    // following references without a limit would never end. The last row refers to object 5 where
    // only object 0 exists.
    const Case cases[] = {
        {"nul_in_text", binaryPlist({utf16(u"a\0b"s)}), false},
        {"only_nul", binaryPlist({utf16(u"\0"s)}), false},
        {"nul_in_key", binaryPlist({"\xD1\x01\x02", utf16(u"\0"s), ascii}), false},
        {"nul_in_element", binaryPlist({"\xA1\x01", utf16(u"\0"s)}), false},
        {"utf16_key_and_value", binaryPlist({"\xD1\x01\x02", utf16(u"\u83dc"), utf16(u"\u5355x")}), true},
        {"nested_500", nestedArrays(500), true},
        {"nested_100000", nestedArrays(100000), false},
        {"array_holding_itself", binaryPlist({"\xA1\x00"s}), false},
        {"offset_past_the_end", binaryPlist({"\xA1\x05"}), false},
    };
    for (const auto& c : cases) {
        nlohmann::json value;
        std::shared_ptr<Error> error;
        EXPECT_EQ(PropertyListSerialization::propertyListWithData(c.data, value, nullptr, &error), c.accepted)
            << c.name;
        // The error must be set exactly when the list is refused, so an accepted read leaves it
        // empty.
        EXPECT_EQ(static_cast<bool>(error), !c.accepted) << c.name;
    }
    nlohmann::json value;
    ASSERT_TRUE(PropertyListSerialization::propertyListWithData(
        binaryPlist({"\xD1\x01\x02", utf16(u"\u83dc"), utf16(u"\u5355x")}), value));
    EXPECT_EQ(value, (nlohmann::json{{"\u83dc", "\u5355x"}}));
}

// XML has no place for U+0000 and the library stops the process on a string or key holding a raw NUL:
// every such list is refused with an error, as the binary form is.
TEST(PropertyListReadTest, XmlListsHoldingNulAreRefused) {
    // The NUL sits in a value, a key, an array element, base64 data and, in the last row, after
    // the closing tag, where a check of element text alone would miss it.
    const std::string cases[] = {
        "<plist><string>a\0b</string></plist>"s,
        "<plist><dict><key>a\0</key><string>v</string></dict></plist>"s,
        "<plist><array><string>\0</string></array></plist>"s,
        "<plist><data>QU\0FB</data></plist>"s,
        "<plist><string>a</string></plist>\0"s,
    };
    for (const auto& data : cases) {
        nlohmann::json value;
        std::shared_ptr<Error> error;
        EXPECT_FALSE(PropertyListSerialization::propertyListWithData(data, value, nullptr, &error))
            << data.size();
        EXPECT_TRUE(error) << data.size();
    }
    // Almost the same list with a space in place of the NUL reads well, so the refusals above come
    // from the NUL and not from the short form without a header.
    nlohmann::json value;
    ASSERT_TRUE(
        PropertyListSerialization::propertyListWithData("<plist><string>a b</string></plist>", value));
    EXPECT_EQ(value, "a b");
}

// Ill-formed UTF-8 (from a lenient XML list, say) has no UTF-16 form: both writers put U+FFFD in its
// place, so what they write always reads back.
TEST(PropertyListReadTest, IllFormedTextIsWrittenReplacedAndReadsBack) {
    // The literal is split because \xC3b would be read as a single hex escape. 0xFF never occurs
    // in UTF-8, and 0xC3 needs a continuation byte that b is not. Each bad byte becomes one U+FFFD
    // and the b is kept.
    const nlohmann::json value = {{"k\xFF",
                                   "a\xC3"
                                   "b"}};
    for (PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
        std::string data;
        ASSERT_TRUE(PropertyListSerialization::dataWithPropertyList(value, format, data));
        nlohmann::json again;
        ASSERT_TRUE(PropertyListSerialization::propertyListWithData(data, again));
        EXPECT_EQ(again, (nlohmann::json{{"k\uFFFD", "a\uFFFDb"}}));
    }
}

// An outside tool reads the output here, because a round trip through the project's own reader
// would also pass if writer and reader shared the same mistake.
TEST(PropertyListReadTest, BinaryOutputIsReadableByPlistutil) {
    auto tool = testing_support::findTool("plistutil");
    if (tool.empty()) {
        SKIP_FOR_MISSING_TOOL() << "plistutil not installed";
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
    // This reader fills an Error owned by the caller. It starts with code 0, so the 3840 checked
    // below must come from the failed call.
    Error error("", 0);
    auto dictionary = XMLDictionary::dictionaryForXMLString(
        "<root version=\"2\"><host>a.example</host><host>b.example</host><empty/></root>", &error);
    ASSERT_TRUE(dictionary.has_value());
    // An attribute becomes a plain string member, while a child element becomes an object with its
    // content under "text". The repeated host turns into an array, and the element without content
    // into an object.
    EXPECT_EQ((*dictionary)["root"]["version"], "2");
    EXPECT_EQ((*dictionary)["root"]["host"].size(), 2u);
    EXPECT_EQ((*dictionary)["root"]["host"][0]["text"], "a.example");
    EXPECT_TRUE((*dictionary)["root"]["empty"].is_object());
    EXPECT_FALSE(XMLDictionary::dictionaryForXMLString("<a><b></a>", &error).has_value());
    EXPECT_EQ(error.code(), 3840);
}

// Elements nested past the limit are refused before the parser walks them; what is not an opening tag
// (comments, CDATA, declarations, "/>", ">" inside quotes) does not count as a level.
TEST(XMLDictionary, NestingDeeperThanTheLimitIsRefused) {
    struct Case {
        const char* name;
        std::string xml;
        bool accepted;
    };
    // Each of the 1000 repeats may count as one level only. If the quoted brackets, the
    // self-closing b, the CDATA text or the leading comment counted as well, the total would pass
    // the limit and the row would be refused.
    const std::string decorated = "<?xml version=\"1.0\"?><!DOCTYPE a><!-- <x><x> -->" +
                                  repeated("<a k=\"a>b\" j='>'><b/><![CDATA[<c><c>]]>", 1000) +
                                  repeated("</a>", 1000);
    // The siblings row opens over 30000 elements but is never more than two deep, so closing tags
    // have to bring the level down again.
    const Case cases[] = {
        {"1000", repeated("<a>", 1000) + repeated("</a>", 1000), true},
        {"1001", repeated("<a>", 1001) + repeated("</a>", 1001), false},
        {"decorated_1000", decorated, true},
        {"30000", repeated("<a>", 30000) + repeated("</a>", 30000), false},
        {"30000_siblings", "<r>" + repeated("<a></a>", 30000) + "</r>", true},
    };
    for (const auto& c : cases) {
        // A new Error for each row, so that a code left by an earlier refusal cannot satisfy the
        // check.
        Error error("", 0);
        auto dictionary = XMLDictionary::dictionaryForXMLString(c.xml, &error);
        EXPECT_EQ(dictionary.has_value(), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(error.code(), 3840) << c.name;
        }
    }
}
