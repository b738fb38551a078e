#include "engine/front/json/Reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/front/json/Value.h"

namespace {

using json::Value;

struct NumberCase {
    const char* text;
    json::ValueType type;
    const char* written;
};

TEST(JsonReaderTest, NumbersGetTheDocumentedTypes) {
    const NumberCase cases[] = {
        {"1", json::int64Value, "1"},
        {"-9223372036854775799", json::int64Value, "-9223372036854775799"},
        {"-9223372036854775800", json::realValue, "-9.223372037e+18"},
        {"-9223372036854775808", json::realValue, "-9.223372037e+18"},
        {"9223372036854775807", json::int64Value, "9223372036854775807"},
        {"9223372036854775808", json::uint64Value, "9223372036854775808"},
        {"18446744073709551609", json::uint64Value, "18446744073709551609"},
        {"18446744073709551610", json::realValue, "1.844674407e+19"},
        {"18446744073709551615", json::realValue, "1.844674407e+19"},
        {"1.0", json::realValue, "1"},
        {"3.14159265358979", json::realValue, "3.141592654"},
        {"-2.5e-3", json::realValue, "-0.0025"},
        {"0x1F", json::uint64Value, "31"},
        {"0Xff", json::uint64Value, "255"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        Value root;
        json::Reader reader;
        ASSERT_TRUE(reader.parse(std::string("[") + c.text + "]", root))
            << reader.getFormattedErrorMessages();
        EXPECT_EQ(root[0].type(), c.type);
        EXPECT_EQ(root[0].toFastString(), c.written);
    }
}

// A real token reads as the C library's "%lf" reads it: the longest prefix that is a number, values out
// of range as an infinity or a zero of their sign.
TEST(JsonReaderTest, RealsReadAsTheLibraryReadsTheirLongestPrefix) {
    const char* tokens[] = {"0.1",
                            "-0.5",
                            "1.",
                            "1e",
                            "1e+",
                            "1.5.5",
                            "1-2",
                            "1e5e5",
                            "0.e1",
                            "00.5",
                            "-.5",
                            "1E-",
                            "1e400",
                            "-1e400",
                            "1e-400",
                            "-1e-400",
                            "4.9e-324",
                            "2.2250738585072011e-308",
                            "1.7976931348623157e308",
                            "1.7976931348623159e308",
                            "123456789012345678901234567890.5",
                            "0.30000000000000004"};
    for (const char* token : tokens) {
        SCOPED_TRACE(token);
        double expected = 0;
        ASSERT_EQ(std::sscanf(token, "%lf", &expected), 1);
        Value root;
        json::Reader reader;
        ASSERT_TRUE(reader.parse(std::string("[") + token + "]", root)) << reader.getFormattedErrorMessages();
        ASSERT_EQ(root[0].type(), json::realValue);
        double read = root[0].asDouble();
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof(double)), 0) << read << " " << expected;
    }
    for (const char* token : {"-.", "--1", "-e5", "-+"}) {
        Value root;
        json::Reader reader;
        EXPECT_FALSE(reader.parse(std::string("[") + token + "]", root)) << token;
        EXPECT_EQ(reader.getFormattedErrorMessages(),
                  std::string("* Line 1, Column 2\n  '") + token + "' is not a number.\n");
    }
}

struct ErrorCase {
    const char* document;
    const char* messages;
};

TEST(JsonReaderTest, ErrorsNameTheirLineAndColumn) {
    const ErrorCase cases[] = {
        {"", "* Line 1, Column 1\n  Syntax error: value, object or array expected.\n"},
        {"{\"a\":1,}", "* Line 1, Column 8\n  Missing '}' or object member name\n"},
        {"[1 2]", "* Line 1, Column 4\n  Missing ',' or ']' in array declaration\n"},
        {"{\"a\" 1}", "* Line 1, Column 6\n  Missing ':' after object member name\n"},
        {"{\"a\":1 \"b\":2}", "* Line 1, Column 8\n  Missing ',' or '}' in object declaration\n"},
        {"{\n  \"a\": [1,\r\n\r  -]\n}", "* Line 4, Column 3\n  '-' is not a number.\n"},
        {"[\"\\q\"]",
         "* Line 1, Column 2\n  Bad escape sequence in string\nSee Line 1, Column 5 for detail.\n"},
        {"[\"\\u12\"]",
         "* Line 1, Column 2\n  Bad unicode escape sequence in string: four digits expected.\n"
         "See Line 1, Column 5 for detail.\n"},
        {"[\"\\u12G4\"]",
         "* Line 1, Column 2\n  Bad unicode escape sequence in string: hexadecimal digit expected.\n"
         "See Line 1, Column 8 for detail.\n"},
        {"[\"\\uD800\"]",
         "* Line 1, Column 2\n  additional six characters expected to parse unicode surrogate pair.\n"
         "See Line 1, Column 9 for detail.\n"},
        {"[\"\\uD800xx\\u0041\"]",
         "* Line 1, Column 2\n  expecting another \\u token to begin the second half of a unicode surrogate "
         "pair\nSee Line 1, Column 10 for detail.\n"},
        {"[0x]", "* Line 1, Column 2\n  '0x]' is not a number.\n"},
        {"[tru]", "* Line 1, Column 2\n  Syntax error: value, object or array expected.\n"},
        {"[\"open", "* Line 1, Column 2\n  Syntax error: value, object or array expected.\n"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.document);
        Value root;
        json::Reader reader;
        EXPECT_FALSE(reader.parse(c.document, root));
        EXPECT_EQ(reader.getFormattedErrorMessages(), c.messages);
    }
}

TEST(JsonReaderTest, ErrorsCanBeFormattedOnceTheDocumentIsGone) {
    json::Reader reader;
    Value root;
    {
        std::string document = "{\n  \"a\": [1 2]\n}";
        EXPECT_FALSE(reader.parse(document.data(), document.data() + document.size(), root));
    }
    EXPECT_EQ(reader.getFormattedErrorMessages(),
              "* Line 2, Column 11\n  Missing ',' or ']' in array declaration\n");
}

TEST(JsonReaderTest, ARepeatedParseStartsAfresh) {
    json::Reader reader;
    Value root;
    EXPECT_FALSE(reader.parse("[1,", root));
    EXPECT_TRUE(reader.parse("[1]", root));
    EXPECT_EQ(reader.getFormattedErrorMessages(), "");
}

TEST(JsonReaderTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    const size_t depth = 100000;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    json::Reader reader;
    Value root;
    EXPECT_FALSE(reader.parse(deep, root));
    std::string messages = reader.getFormattedErrorMessages();
    EXPECT_NE(messages.find("Nesting too deep"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("* Line 1, Column 1001\n"), 0u) << messages;

    const std::string deepObjects = [] {
        std::string text;
        for (int i = 0; i < 5000; ++i) {
            text += "{\"a\":";
        }
        return text + "1" + std::string(5000, '}');
    }();
    EXPECT_FALSE(reader.parse(deepObjects, root));

    // The limit itself, 1000 levels, is still readable.
    const int limit = 1000;
    std::string atLimit = std::string(limit, '[') + std::string(limit, ']');
    EXPECT_TRUE(reader.parse(atLimit, root)) << reader.getFormattedErrorMessages();
}

TEST(JsonReaderTest, TextAfterTheRootIsIgnored) {
    Value root;
    json::Reader reader;
    EXPECT_TRUE(reader.parse("{} trailing ] text", root));
    EXPECT_EQ(root.type(), json::objectValue);
    EXPECT_TRUE(reader.parse("[] ", root));
    EXPECT_EQ(root.type(), json::arrayValue);
    EXPECT_EQ(root.size(), 0u);
}

TEST(JsonReaderTest, RepeatedMemberNamesKeepTheLastValue) {
    Value root;
    EXPECT_TRUE(root.parse("{\"a\":{\"x\":[1,2]},\"a\":3}"));
    EXPECT_EQ(root.toFastString(), "{\"a\":3}");
}

TEST(JsonReaderTest, StringsDecodeEscapesAndUnicodeToUtf8) {
    Value root;
    ASSERT_TRUE(
        root.parse("[\"\\u00e9\", \"\\uD83D\\uDE00\", \"\\\"\\\\\\/\\b\\f\\n\\r\\t\", \"raw\x01\xC3\xA9\"]"));
    EXPECT_EQ(root[0].asString(), "\xC3\xA9");
    EXPECT_EQ(root[1].asString(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(root[2].asString(), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(root[3].asString(), "raw\x01\xC3\xA9");
}

// A quote ends a string only after an even run of backslashes, in names and values alike.
TEST(JsonReaderTest, QuotesAfterRunsOfBackslashes) {
    Value root;
    ASSERT_TRUE(root.parse(R"json({"k\\":["\\", "\\\"", "a\\\\", "\\\\\"q"], "\"":1})json"));
    EXPECT_EQ(root.getMemberNames(), (Value::Members{"\"", "k\\"}));
    const Value& list = root["k\\"];
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].asString(), "\\");
    EXPECT_EQ(list[1].asString(), "\\\"");
    EXPECT_EQ(list[2].asString(), "a\\\\");
    EXPECT_EQ(list[3].asString(), "\\\\\"q");
    EXPECT_FALSE(root.parse(R"json(["open\"])json"));
}

TEST(JsonReaderTest, CommentsAreSkippedOrCollected) {
    Value plain;
    ASSERT_TRUE(plain.parse("// heading\n[1 /* one */, 2]", false));
    EXPECT_EQ(plain.toFastString(), "[1,2]");
    EXPECT_FALSE(plain.hasComment(json::commentBefore));

    Value root;
    ASSERT_TRUE(root.parse("// heading\n[1, // same line\n 2]\n/* tail */"));
    EXPECT_EQ(root.getComment(json::commentBefore), "// heading\n");
    EXPECT_EQ(root[0].getComment(json::commentAfterOnSameLine), "// same line\n");
    EXPECT_EQ(root.getComment(json::commentAfter), "/* tail */");

    Value unclosed;
    EXPECT_FALSE(unclosed.parse("[1 /* never closed"));
}

// A document without comments is read in one pass that gathers each container's values first; one that
// starts with a comment goes through the reader that places comments. Both must give the same tree.
TEST(JsonReaderTest, DocumentsReadTheSameWithAndWithoutComments) {
    std::string wide = "{";
    std::string wideLong = "{";
    for (int i = 40; i > 0; --i) {
        wide += "\"m" + std::to_string(i % 17) + "\":" + std::to_string(i) + (i > 1 ? "," : "}");
        wideLong +=
            "\"member.name." + std::to_string(i % 23) + "\":" + std::to_string(i) + (i > 1 ? "," : "}");
    }
    // As deep as a document may nest: 1000 levels.
    const std::string deep = std::string(999, '[') + "{\"a\":[]}" + std::string(999, ']');
    const std::string documents[] = {
        "{\"b\":1,\"a\":2,\"b\":3,\"c\":{\"x\":[1,2]},\"c\":[]}",
        "{\"a\\u0000b\":1,\"a\":2,\"a\\u0000\":3}",
        std::string("{\"a\0b\":1,\"a\":[\"x\0y\"]}", 21),
        "{\"a-very-long-name\":1,\"a\":2,\"a-very-long\":3,\"sixsix\":4,\"sevenJJ\":5,\"\":6}",
        // Names alike in their first eight bytes, or in all of them but their length.
        "{\"settings.alpha\":1,\"settings.Alpha\":2,\"settings\":3,\"settings.alpha\":4,\"setting\":5,"
        "\"settings.alphabet\":6,\"settings.alph\\u00e1\":7,\"settings\\u0000x\":8}",
        "[0, -0, 7, -7, 123456789012345678, 1234567890123456789, 18446744073709551615, 99999999999999999999]",
        "[1.5, -2e3, 1E+2, 1-2, 0x1F, 0X10, 00012, -9223372036854775808, -9223372036854775809]",
        "[\"plain\", \"esc\\n\\\"q\\\"\\u00e9\", \"\", \"raw\x01\", \"\\\\\"]",
        " \t\r\n{ \"k\" : [ true , false , null , { } , [ ] ] } \n trailing",
        "{\"\":{\"\":[{\"\":\"\"}]}}",
        wide,
        wideLong,
        deep,
        // Forms only the full reader takes or refuses: both attempts must agree on them too.
        "{\"\":1,}",
        "{\"a\":1,}",
        "[1,]",
        "[1 2]",
        "{\"a\" 1}",
        "[tru]",
        "[-]",
        "[\"\\x\"]",
        "{\"a\":1",
        "",
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document.substr(0, 80));
        json::Reader reader;
        Value once;
        const bool readOnce = reader.parse(document, once, false);
        Value placed;
        const bool readPlaced = reader.parse("/* c */ " + document, placed, true);
        EXPECT_EQ(readOnce, readPlaced) << reader.getFormattedErrorMessages();
        if (readOnce && readPlaced) {
            EXPECT_EQ(once.toFastString(), placed.toFastString());
            EXPECT_EQ(once.size(), placed.size());
            EXPECT_EQ(once.getMemberNames(), placed.getMemberNames());
        }
    }
}

// A failed read leaves the caller's value as the full reader left it, with the members read so far.
TEST(JsonReaderTest, AFailedReadKeepsWhatWasReadBeforeTheError) {
    Value root(7);
    json::Reader reader;
    EXPECT_FALSE(reader.parse("{\"a\":[1,2],\"b\":x}", root, false));
    EXPECT_EQ(root.toFastString(), "{\"a\":[1,2],\"b\":null}");
    EXPECT_EQ(reader.getFormattedErrorMessages(),
              "* Line 1, Column 16\n  Syntax error: value, object or array expected.\n");
}

// A document of `count` small objects, each with an array, then one array too large to share a block of
// memory with others: its containers are cut from several blocks the tree keeps after the reader is gone.
std::string manyContainers(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        text += "{\"n\":" + std::to_string(i) + ",\"kids\":[" + std::to_string(i) +
                ",2,3],\"title_text\":\"item " + std::to_string(i) + "\"},";
    }
    text += "[";
    for (int i = 0; i < 2000; ++i) {
        text += std::to_string(i) + ",";
    }
    return text + "0]]";
}

TEST(JsonReaderTest, PartsOfATreeOutliveTheReaderAndTheRestOfTheTree) {
    constexpr int kCount = 3000;
    std::vector<Value> kept;
    {
        json::Reader reader;
        Value root;
        ASSERT_TRUE(reader.parse(manyContainers(kCount), root, false));
        // Every 500th object and the large array are moved out; the reader reads another document
        // and goes, then the rest of the tree goes.
        for (int i = 0; i < kCount; i += 500) {
            kept.push_back(std::move(root[i]));
        }
        kept.push_back(std::move(root[kCount]));
        Value other;
        ASSERT_TRUE(reader.parse("[{\"x\":[1]}]", other, false));
        EXPECT_EQ(other.toFastString(), "[{\"x\":[1]}]");
    }
    for (int k = 0; k * 500 < kCount; ++k) {
        Value& object = kept[static_cast<size_t>(k)];
        const int i = k * 500;
        EXPECT_EQ(object.toFastString(), "{\"kids\":[" + std::to_string(i) +
                                             ",2,3],\"n\":" + std::to_string(i) + ",\"title_text\":\"item " +
                                             std::to_string(i) + "\"}");
        // The parsed containers still take inserts and copies.
        object["kids"].append(Value(4));
        object["more"] = Value("x");
        Value copy = object;
        EXPECT_EQ(copy["kids"].size(), 4u);
        EXPECT_EQ(copy["more"].asString(), "x");
    }
    const Value& large = kept.back();
    ASSERT_EQ(large.size(), 2001u);
    EXPECT_EQ(large[1999].asInt(), 1999);
}

// Names longer than six bytes are kept beside their object's slots and strings in the reader's blocks:
// both must stay whole in the parts moved out of a tree once the document, the reader and the rest of
// the tree are gone, in copies and moves of those parts, and through later changes to them.
TEST(JsonReaderTest, LongNamesAndStringsOutliveTheirDocument) {
    constexpr int kCount = 400;
    std::vector<Value> kept;
    Value keptText;
    {
        std::string document = "[";
        for (int i = 0; i < kCount; ++i) {
            const std::string n = std::to_string(i);
            document += "{\"play_count\":" + n + ",\"description\":\"first " + n +
                        "\",\"play_count_total\":\"t" + n + "\",\"caf\\u00e9-long-name\":\"\\u00e9" + n +
                        "\",\"z\":\"short\",\"description\":\"last description of item " + n + "\"},";
        }
        document += "\"a text kept on its own, long enough to need a block of its own\"]";
        json::Reader reader;
        Value root;
        ASSERT_TRUE(reader.parse(document, root, false));
        for (int i = 0; i < kCount; i += 100) {
            kept.push_back(std::move(root[i]));
        }
        keptText = std::move(root[kCount]);
        document.assign(document.size(), 'X');
    }
    EXPECT_EQ(keptText.asString(), "a text kept on its own, long enough to need a block of its own");
    for (size_t k = 0; k < kept.size(); ++k) {
        const std::string n = std::to_string(k * 100);
        const std::string expected =
            "{\"caf\xC3\xA9-long-name\":\"\xC3\xA9" + n + "\",\"description\":\"last description of item " +
            n + "\",\"play_count\":" + n + ",\"play_count_total\":\"t" + n + "\",\"z\":\"short\"}";
        Value moved(std::move(kept[k]));
        EXPECT_EQ(moved.toFastString(), expected);
        Value copy = moved;
        kept[k] = Value();
        EXPECT_EQ(moved["play_count_total"].asString(), "t" + n);
        EXPECT_TRUE(moved.isMember("caf\xC3\xA9-long-name"));
        EXPECT_EQ(moved.removeMember("description").asString(), "last description of item " + n);
        moved["another-long-name"] = Value("added");
        EXPECT_EQ(moved.getMemberNames(), (Value::Members{"another-long-name", "caf\xC3\xA9-long-name",
                                                          "play_count", "play_count_total", "z"}));
        moved = Value();
        EXPECT_EQ(copy.toFastString(), expected);
    }
}

// The blocks of one reading are freed on whichever threads end up with its parts.
TEST(JsonReaderTest, PartsOfATreeCanBeFreedOnOtherThreads) {
    constexpr int kCount = 4000;
    Value root;
    ASSERT_TRUE(json::Reader().parse(manyContainers(kCount), root, false));
    std::vector<Value> halves[2];
    for (int i = 0; i < kCount; ++i) {
        halves[i % 2].push_back(std::move(root[i]));
    }
    std::thread first([&] { halves[0].clear(); });
    std::thread second([&] { halves[1].clear(); });
    root = Value();
    first.join();
    second.join();
    EXPECT_TRUE(halves[0].empty() && halves[1].empty());
}

}  // namespace
