/*
 * Checks the compact and the styled JSON writers by writing values, comparing the exact text and
 * parsing it again. Where the text alone proves too little, jq and python3 read the same
 * documents, and those tests are skipped only if neither tool is found. The remaining tests cover
 * layout, comments, real numbers, gaps in arrays and escapes. Most compare compact texts to decide
 * whether two values are equal, so an error in the compact form can affect the checks of the
 * styled form as well.
 */
#include "engine/front/json/FastWriter.h"
#include "engine/front/json/StyledWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
#include "tests/support/MissingTool.h"
#include "tests/support/TestSupport.h"

namespace {

using json::Value;

// Documents whose values survive a write and a re-read unchanged, with the compact text expected.
const std::pair<const char*, const char*> kCorpus[] = {
    {"[1,2]", "[1,2]"},
    {"[]", "[]"},
    {"{}", "{}"},
    {"{\"b\": 1, \"a\": 2}", "{\"a\":2,\"b\":1}"},
    {" { \"Z\" : null , \"a\" : [ true , false ] , \"\xC3\xA9t\xC3\xA9\" : \"\\u00e9\" } ",
     "{\"Z\":null,\"a\":[true,false],\"\xC3\xA9t\xC3\xA9\":\"\xC3\xA9\"}"},
    {"{\"s\":\"a/b\\u0001\\t\\\"q\\\"\\\\\"}", "{\"s\":\"a/b\\u0001\\t\\\"q\\\"\\\\\"}"},
    {"[-0.5, 1e300, 2.5E-7, 123456789012, -42]", "[-0.5,1e+300,2.5e-07,123456789012,-42]"},
    {"{\"nested\":{\"list\":[{\"k\":[[],{}]},\"x\"],\"n\":0}}",
     "{\"nested\":{\"list\":[{\"k\":[[],{}]},\"x\"],\"n\":0}}"},
    {"\"just a string\"", "\"just a string\""},
    {"[\"\\uD83D\\uDE00\"]", "[\"\xF0\x9F\x98\x80\"]"},
};

TEST(JsonWriterTest, CorpusRoundTripsThroughBothWriters) {
    for (const auto& [document, compact] : kCorpus) {
        SCOPED_TRACE(document);
        Value value;
        json::Reader reader;
        // Parsing through a Reader makes its error message available when a corpus entry is
        // rejected.
        ASSERT_TRUE(reader.parse(document, value)) << reader.getFormattedErrorMessages();
        std::string written = json::FastWriter().write(value);
        EXPECT_EQ(written, compact);

        Value again;
        ASSERT_TRUE(again.parse(written));
        // The compact form must be stable: parsing it and writing it again gives the same text.
        EXPECT_EQ(again.toFastString(), compact);

        std::string styled = value.toStyledString();
        // The styled text ends with its last token, so a caller that wants a final newline has to
        // add it.
        EXPECT_NE(styled.back(), '\n');
        Value fromStyled;
        ASSERT_TRUE(fromStyled.parse(styled)) << styled;
        EXPECT_EQ(fromStyled.toFastString(), compact);
    }
}

// The same values as other JSON tools see them: jq with sorted keys, and Python's json module. Each tool
// reads the whole corpus, one document a line, in a single run.
TEST(JsonWriterTest, CompactFormMatchesOtherJsonTools) {
    testing_support::TempHome home(false);
    std::string jq = testing_support::findTool("jq");
    std::string python = testing_support::findTool("python3");
    if (jq.empty() && python.empty()) {
        SKIP_FOR_MISSING_TOOL() << "neither jq nor python3 is installed";
    }
    std::string lines;
    std::vector<std::string> expected;
    for (const auto& [document, compact] : kCorpus) {
        // Documents are joined one to a line, so a newline inside one would split it and shift
        // every later comparison.
        ASSERT_EQ(std::string(document).find('\n'), std::string::npos);
        lines += std::string(document) + "\n";
        expected.push_back(compact);
    }
    std::filesystem::path input = home.path() / "corpus.jsonl";
    testing_support::writeFile(input, lines);

    // A failed ASSERT inside the lambda returns from the lambda alone, so a failure with jq does
    // not keep python3 from being checked.
    auto checkLines = [&](const std::string& tool, const std::string& command) {
        SCOPED_TRACE(tool);
        std::string out;
        ASSERT_EQ(testing_support::runCommand(command, &out), 0);
        std::vector<std::string> got;
        std::istringstream stream(out);
        for (std::string line; std::getline(stream, line);) {
            got.push_back(line);
        }
        // The counts must match before the loop, which indexes both lists by the same position.
        ASSERT_EQ(got.size(), expected.size()) << out;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(got[i], expected[i]) << kCorpus[i].first;
        }
    };
    if (!jq.empty()) {
        // -c prints one compact line per document and -S sorts the keys, as the expected texts
        // have them sorted.
        checkLines("jq", jq + " -cS . " + input.string());
    }
    if (!python.empty()) {
        checkLines("python3", python + " -m json.tool --json-lines --sort-keys --compact --no-ensure-ascii " +
                                  input.string());
    }
}

TEST(JsonWriterTest, StyledFormIndentsByThreeAndKeepsShortArraysOnOneLine) {
    Value value;
    ASSERT_TRUE(value.parse("{\"a\":[1,2]}"));
    EXPECT_EQ(value.toStyledString(), "{\n   \"a\" : [ 1, 2 ]\n}");

    Value nested;
    // An array that holds a non-empty object is broken over several lines even though it is short,
    // while the empty object stays as {}. Each level adds three spaces, so "x" at the third level
    // has nine.
    ASSERT_TRUE(nested.parse("{\"list\":[{\"x\":1},\"s\"],\"z\":{}}"));
    EXPECT_EQ(nested.toStyledString(),
              "{\n"
              "   \"list\" : [\n"
              "      {\n"
              "         \"x\" : 1\n"
              "      },\n"
              "      \"s\"\n"
              "   ],\n"
              "   \"z\" : {}\n"
              "}");

    // 25 elements: 25 x 3 reaches the right margin, so each goes on its own line.
    Value many(json::arrayValue);
    for (int i = 0; i < 25; ++i) {
        many.append(Value(i));
    }
    std::string styled = many.toStyledString();
    // The first eight characters cover the opening bracket and the whole line of element 0; the
    // last seven below cover element 24, which takes no comma.
    EXPECT_EQ(styled.substr(0, 8), "[\n   0,\n");
    EXPECT_EQ(styled.substr(styled.size() - 7), "   24\n]");

    // Short texts that together pass the margin.
    Value wide(json::arrayValue);
    // Five elements are few, but each text takes 14 characters with its quotes. With four
    // separators and the brackets the line would need 70 + 8 + 4 = 82 characters, so the length of
    // the texts forces the break.
    for (int i = 0; i < 5; ++i) {
        wide.append(Value(std::string(12, 'a' + i)));
    }
    EXPECT_NE(wide.toStyledString().find("[\n   \"aaaaaaaaaaaa\",\n"), std::string::npos);
    EXPECT_EQ(Value(json::arrayValue).toStyledString(), "[]");
    EXPECT_EQ(Value(1.5).toStyledString(), "1.5");
}

TEST(JsonWriterTest, StyledFormWritesCollectedComments) {
    Value value;
    // The \r\n after the first comment comes back as a plain \n, followed by a blank line. The
    // comma is written before "// one", because after it the comma would become part of the
    // comment.
    ASSERT_TRUE(value.parse("// top\r\n{\"a\": 1, // one\n\"b\": 2}"));
    EXPECT_EQ(value.toStyledString(),
              "// top\n\n"
              "{\n"
              "   \"a\" : 1, // one\n"
              "   \"b\" : 2\n"
              "}");
}

TEST(JsonWriterTest, SparseArraysAreWrittenWithNulls) {
    Value array;
    // Setting index 3 alone makes four elements, and both writers must supply the three nulls in
    // front.
    array[3u] = Value("x");
    EXPECT_EQ(array.toFastString(), "[null,null,null,\"x\"]");
    EXPECT_EQ(array.toStyledString(), "[ null, null, null, \"x\" ]");
}

TEST(JsonWriterTest, ControlBytesUseUpperCaseEscapes) {
    // Only 0x1F needs an escape here, with its hex letter in upper case. The byte 0x7F, the slash
    // and the UTF-8 letter pass through as they are.
    Value value(std::string("\x1F\x7F/\xC3\xA9"));
    EXPECT_EQ(value.toFastString(), "\"\\u001F\x7F/\xC3\xA9\"");
    // The old content shows that write replaces the output string and does not append to it.
    std::string out = "old";
    json::FastWriter().write(Value(json::objectValue), out);
    EXPECT_EQ(out, "{}");
}

}  // namespace

namespace {

using json::Value;

// Reals as both writers give them: ten significant digits as "%.10g" prints them; JSON has no literal
// for infinities or NaN, so those are written as numbers out of range and as null.
TEST(JsonWriterTest, RealsAreWrittenWithTenDigitsAndAlwaysAsJson) {
    // The list includes the extremes of double, a negative zero and values with more than ten
    // digits: 123456789012345.0 becomes 1.23456789e+14 and 0.30000000000000004 becomes 0.3.
    const double finite[] = {0.1,
                             3.0,
                             3.14159265358979,
                             -0.5,
                             1e300,
                             2.5e-7,
                             -0.0,
                             1e21,
                             1e-5,
                             123456789012345.0,
                             5e-324,
                             1.7976931348623157e308,
                             -1e-300,
                             9.999999999e9,
                             0.30000000000000004};
    for (double value : finite) {
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%.10g", value);
        EXPECT_EQ(Value(value).toFastString(), expected);
        EXPECT_EQ(Value(value).toStyledString(), expected);
    }

    // 1e+9999 is valid JSON but beyond the range of a double, so a reader that overflows to
    // infinity restores the value. The sign of a NaN is lost, as null has none.
    const std::pair<double, const char*> nonFinite[] = {
        {std::numeric_limits<double>::infinity(), "1e+9999"},
        {-std::numeric_limits<double>::infinity(), "-1e+9999"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {-std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const auto& [value, expected] : nonFinite) {
        EXPECT_EQ(Value(value).toFastString(), expected);
        EXPECT_EQ(Value(value).toStyledString(), expected);
    }

    // A number too large for a double reads as an infinity and comes back as the same kind of number.
    Value read;
    ASSERT_TRUE(read.parse("[1e400, -1e400]"));
    EXPECT_EQ(read.toFastString(), "[1e+9999,-1e+9999]");
    EXPECT_EQ(read.toStyledString(), "[ 1e+9999, -1e+9999 ]");
    Value again;
    ASSERT_TRUE(again.parse(read.toFastString()));
    // Checking for infinity alone would accept either sign, so the sign is tested separately.
    EXPECT_TRUE(std::isinf(again[0].asDouble()) && again[0].asDouble() > 0);
    EXPECT_TRUE(std::isinf(again[1].asDouble()) && again[1].asDouble() < 0);
}

// Other JSON tools accept what the writers make of non-finite reals.
TEST(JsonWriterTest, NonFiniteRealsParseInOtherJsonTools) {
    testing_support::TempHome home(false);
    std::string jq = testing_support::findTool("jq");
    std::string python = testing_support::findTool("python3");
    if (jq.empty() && python.empty()) {
        SKIP_FOR_MISSING_TOOL() << "neither jq nor python3 is installed";
    }
    Value value(json::objectValue);
    value["inf"] = Value(std::numeric_limits<double>::infinity());
    // The first append turns the new null member into an array; the NaN then follows as its second
    // element.
    value["list"].append(Value(-std::numeric_limits<double>::infinity()));
    value["list"].append(Value(std::numeric_limits<double>::quiet_NaN()));
    std::filesystem::path fast = home.path() / "fast.json";
    std::filesystem::path styled = home.path() / "styled.json";
    testing_support::writeFile(fast, value.toFastString());
    testing_support::writeFile(styled, value.toStyledString());
    std::string files = fast.string() + " " + styled.string();
    std::string out;
    if (!jq.empty()) {
        // Comparing with 1e308 inside the filter keeps the check independent of how jq prints an
        // infinity. The filter runs once per file, hence two equal lines.
        ASSERT_EQ(testing_support::runCommand(
                      jq + " -c '[.inf > 1e308, .list[0] < -1e308, .list[1]]' " + files, &out),
                  0);
        EXPECT_EQ(out, "[true,true,null]\n[true,true,null]\n");
    }
    if (!python.empty()) {
        std::string script =
            "import json,sys\n"
            "for name in sys.argv[1:]:\n"
            "    v = json.load(open(name))\n"
            "    print(v['inf'], v['list'][0], v['list'][1])\n";
        // Running the script from a file keeps its quotes out of the shell command.
        std::filesystem::path program = home.path() / "check.py";
        testing_support::writeFile(program, script);
        ASSERT_EQ(testing_support::runCommand(python + " " + program.string() + " " + files, &out), 0);
        EXPECT_EQ(out, "inf -inf None\ninf -inf None\n");
    }
}

// Comments may hold any byte, NUL included: the styled form writes them whole, so a block comment
// keeps its "*/" and the document reads back with the same values and comments.
TEST(JsonWriterTest, CommentsHoldingNulAreWrittenWhole) {
    using namespace std::string_literals;
    // The s suffix carries the length along; as plain literals these texts would end at their NUL.
    // The comments stand before the root, after a comma, behind a member's value and after the
    // root, in both block and line form.
    const std::string documents[] = {
        "/* a\0b */\n[1]"s,    "{\"a\": 1, /* a\0b */\n\"b\": 2}"s, "{\"a\": 1 /* x\0y */\n}"s,
        "[1] // tail\0end\n"s, "// line\0more\n{\"k\": [true]}"s,
    };
    for (const std::string& document : documents) {
        // PrintToString shows the NUL as an escape, so the trace names the whole document.
        SCOPED_TRACE(testing::PrintToString(document));
        Value value;
        ASSERT_TRUE(value.parse(document));
        std::string styled = value.toStyledString();
        // Exactly one NUL means that the comment was neither cut short nor written twice.
        EXPECT_EQ(std::count(styled.begin(), styled.end(), '\0'), 1);
        Value again;
        json::Reader reader;
        ASSERT_TRUE(reader.parse(styled, again)) << reader.getFormattedErrorMessages();
        EXPECT_EQ(again.toFastString(), value.toFastString());
        // The compact text carries no comments, so only this comparison shows that they survived
        // the second reading.
        EXPECT_EQ(again.toStyledString(), styled);
    }

    Value direct(1);
    // A comment set directly, without a parser, must keep its full length too; one space separates
    // it from the value.
    direct.setComment("/* a\0b */"s, json::commentAfterOnSameLine);
    EXPECT_EQ(direct.getComment(json::commentAfterOnSameLine), "/* a\0b */"s);
    EXPECT_EQ(direct.toStyledString(), "1 /* a\0b */"s);
}

// Sparse arrays written on several lines, and nested, fill the missing elements with null.
TEST(JsonWriterTest, SparseArraysOnSeveralLinesAndNestedAreWrittenWithNulls) {
    Value array;
    // This gives 31 elements, 30 of them unset, which is too many for one line.
    array[30u] = Value(7);
    std::string styled = array.toStyledString();
    EXPECT_EQ(styled.substr(0, 14), "[\n   null,\n   ");
    EXPECT_EQ(styled.substr(styled.size() - 8), ",\n   7\n]");
    // One newline follows the opening bracket and one follows each of the 31 elements: 1 + 31 =
    // 32.
    EXPECT_EQ(std::count(styled.begin(), styled.end(), '\n'), 32);

    Value nested(json::objectValue);
    // Each index turns the null it meets into an array, so one statement builds two nested arrays,
    // both with gaps. The next line leaves a further gap at place 3.
    nested["a"][2u][1u] = Value("x");
    nested["a"][4u] = Value(json::objectValue);
    EXPECT_EQ(nested.toFastString(), "{\"a\":[null,null,[null,\"x\"],null,{}]}");
    Value reread;
    ASSERT_TRUE(reread.parse(nested.toStyledString()));
    EXPECT_EQ(reread.toFastString(), nested.toFastString());
}

// Every control byte has its escape; the bytes around them are copied unchanged.
TEST(JsonWriterTest, EscapesEveryControlByteBetweenPlainRuns) {
    std::string text = "start";
    std::string expected = "\"start";
    // Starts at 1 because a text ends at its first NUL.
    for (int c = 1; c < 0x20; ++c) {
        text += static_cast<char>(c);
        text += "ab";
        static const std::map<int, std::string> kShort = {
            {'\b', "\\b"}, {'\f', "\\f"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
        auto found = kShort.find(c);
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), "\\u%04X", static_cast<unsigned>(c));
        expected += found != kShort.end() ? found->second : escaped;
        expected += "ab";
    }
    text += "\"\\\x7F\xC3\xA9/end";
    expected += "\\\"\\\\\x7F\xC3\xA9/end\"";
    EXPECT_EQ(Value(text).toFastString(), expected);

    Value object(json::objectValue);
    // Using the text as a name as well shows that names are escaped by the same rules as values.
    object[text] = Value(text);
    EXPECT_EQ(object.toFastString(), "{" + expected + ":" + expected + "}");
    Value reread;
    ASSERT_TRUE(reread.parse(object.toStyledString()));
    // The lookup succeeds only if the name was restored byte for byte; a changed name would yield
    // a null member and an empty text.
    EXPECT_EQ(reread[text].asString(), text);
}

}  // namespace
