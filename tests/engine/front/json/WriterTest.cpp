#include "engine/front/json/FastWriter.h"
#include "engine/front/json/StyledWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/front/json/Reader.h"
#include "engine/front/json/Value.h"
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
        ASSERT_TRUE(reader.parse(document, value)) << reader.getFormattedErrorMessages();
        std::string written = json::FastWriter().write(value);
        EXPECT_EQ(written, compact);

        Value again;
        ASSERT_TRUE(again.parse(written));
        EXPECT_EQ(again.toFastString(), compact);

        std::string styled = value.toStyledString();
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
        GTEST_SKIP() << "neither jq nor python3 is installed";
    }
    std::string lines;
    std::vector<std::string> expected;
    for (const auto& [document, compact] : kCorpus) {
        ASSERT_EQ(std::string(document).find('\n'), std::string::npos);
        lines += std::string(document) + "\n";
        expected.push_back(compact);
    }
    std::filesystem::path input = home.path() / "corpus.jsonl";
    testing_support::writeFile(input, lines);

    auto checkLines = [&](const std::string& tool, const std::string& command) {
        SCOPED_TRACE(tool);
        std::string out;
        ASSERT_EQ(testing_support::runCommand(command, &out), 0);
        std::vector<std::string> got;
        std::istringstream stream(out);
        for (std::string line; std::getline(stream, line);) {
            got.push_back(line);
        }
        ASSERT_EQ(got.size(), expected.size()) << out;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(got[i], expected[i]) << kCorpus[i].first;
        }
    };
    if (!jq.empty()) {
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
    EXPECT_EQ(styled.substr(0, 8), "[\n   0,\n");
    EXPECT_EQ(styled.substr(styled.size() - 7), "   24\n]");

    // Short texts that together pass the margin.
    Value wide(json::arrayValue);
    for (int i = 0; i < 5; ++i) {
        wide.append(Value(std::string(12, 'a' + i)));
    }
    EXPECT_NE(wide.toStyledString().find("[\n   \"aaaaaaaaaaaa\",\n"), std::string::npos);
    EXPECT_EQ(Value(json::arrayValue).toStyledString(), "[]");
    EXPECT_EQ(Value(1.5).toStyledString(), "1.5");
}

TEST(JsonWriterTest, StyledFormWritesCollectedComments) {
    Value value;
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
    array[3u] = Value("x");
    EXPECT_EQ(array.toFastString(), "[null,null,null,\"x\"]");
    EXPECT_EQ(array.toStyledString(), "[ null, null, null, \"x\" ]");
}

TEST(JsonWriterTest, ControlBytesUseUpperCaseEscapes) {
    Value value(std::string("\x1F\x7F/\xC3\xA9"));
    EXPECT_EQ(value.toFastString(), "\"\\u001F\x7F/\xC3\xA9\"");
    std::string out = "old";
    json::FastWriter().write(Value(json::objectValue), out);
    EXPECT_EQ(out, "{}");
}

}  // namespace
