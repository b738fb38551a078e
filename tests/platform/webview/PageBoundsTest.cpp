// A page is bounded before it is laid out: spans capped as browsers cap them, the page cut before a tag
// or text past the bounds of elements, text runs, nesting, attributes or table cells as the parser reads
// them, long words broken, and style sheets cut where their nesting or their rules' cost on this page
// passes the bound; ordinary pages come through whole.
#include "platform/webview/PageBounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

std::string attributes(int count) {
    std::string all;
    for (int i = 0; i < count; ++i) {
        all += " a" + std::to_string(i) + "=\"1>\"";
    }
    return all;
}

std::string tagWithAttributes(int count) {
    return "<p" + attributes(count) + ">b</p>";
}

}  // namespace

TEST(PageBounds, BoundsEachCostAndKeepsOrdinaryPagesWhole) {
    struct Case {
        const char* what;
        std::string page;
        std::string bounded;
    };
    const std::string ordinary =
        "<html><head><style>.nav a{color:red} div > p + p{margin:0} ul li~li{margin:1px}"
        "@media screen and (max-width:600px){p{color:blue}}</style></head><body><div class=nav>"
        "<a href=\"x?a=1&b=2\">链接</a></div><ul><li>一<li>二</ul><p>a<p>b<table><tr><td colspan=3 "
        "rowspan='2'>格</td></tr></table><script>if (a < b) { x = '<td colspan=99999>'; "
        "}</script></body></html>";
    const std::string row = "<tr><td colspan=1000>a";
    const std::string divs = repeated("<div>", 250) + "深";
    const std::string chain = repeated("div ", 40) + "{color:red}";
    const std::string thirty = repeated("<div>", 30) + "x";
    std::string classRules;
    std::string classNames = "c";
    for (int i = 0; i < 3000; ++i) {
        classRules += ".z" + std::to_string(i % 10) + "{}";
    }
    for (int i = 0; i < 20000; ++i) {
        classNames += " c";
    }
    // Each of those rules costs 20 for itself, 0.05 for each of the page's five elements and 0.02 for each
    // of the 20,001 class names.
    const size_t keptClassRules = 5 * static_cast<size_t>(PageBounds::kMostStyleWork / (20 + 0.25 + 400.02));
    const std::string valueRules = repeated("b[TITLE *= z]{}", 6000);
    const std::string longValue(1 << 20, 'v');
    // Each of these, which apply to no element, costs 0.0007 besides for each byte of the value.
    const size_t keptValueRules =
        15 * static_cast<size_t>(PageBounds::kMostStyleWork / (20 + 0.25 + 734.0032));
    const std::vector<Case> cases{
        {"an ordinary page", ordinary, ordinary},
        {"spans past the browsers' caps", "<table><tr><td colspan=1000000000 rowspan=\"99999999\">a</table>",
         "<table><tr><td colspan=1000 rowspan=\"65534\">a</table>"},
        {"tables of more cells than the bound", "<table>" + repeated(row, 300),
         "<table>" + repeated(row, PageBounds::kMostTableCells / 1000)},
        {"a tag of as many attributes as the bound", "<p>a</p>" + tagWithAttributes(256),
         "<p>a</p>" + tagWithAttributes(256)},
        {"a tag of more attributes", "<p>a</p>" + tagWithAttributes(257), "<p>a</p>"},
        {"an end tag of more attributes", "<p>a</p" + attributes(257) + "><p>b", "<p>a"},
        {"a tag the page never ends, of as many attributes as the bound", "<p>a</p><p" + attributes(256),
         "<p>a</p><p" + attributes(256)},
        {"a tag the page never ends, of more attributes", "<p>a</p><p" + attributes(257), "<p>a</p>"},
        // Each tag of 256 attributes makes 32,640 pairs of them.
        {"tags whose pairs of attributes pass the bound", repeated(tagWithAttributes(256), 130),
         repeated(tagWithAttributes(256), PageBounds::kMostAttributePairs / (256 * 255 / 2))},
        {"tags whose attributes pass the page's bound", repeated("<b" + attributes(10) + ">x</b>", 10001),
         repeated("<b" + attributes(10) + ">x</b>", PageBounds::kMostPageAttributes / 10)},
        {"a long word", "<p>" + std::string(5000, 'w') + " end",
         "<p>" + std::string(4096, 'w') + " " + std::string(904, 'w') + " end"},
        {"a long word of Chinese, broken between characters", repeated("中", 2000),
         repeated("中", 1366) + " " + repeated("中", 634)},
        {"selectors nested past the bound",
         "<style>a{color:red}p" + repeated(":not(", 17) + "b" + repeated(")", 17) +
             "{color:blue}</style><p>a",
         "<style>a{color:red}</style><p>a"},
        {"group rules nested past the bound",
         "<style>" + repeated("@media screen{", 20) + "p{}" + repeated("}", 20) + "</style><p>a",
         "<style>" + repeated("@media screen{", 16) + "</style><p>a"},
        {"a selector whose matching would take minutes on this page",
         "<style>a{color:red}.x div div div{color:blue}b{color:green}</style>" + divs,
         "<style>a{color:red}</style>" + divs},
        {"that selector in a drawing's style sheet",
         "<svg><style>a{fill:red}.x div div div{fill:blue}</style></svg>" + divs,
         "<svg><style>a{fill:red}</style></svg>" + divs},
        {"class rules over an element of twenty thousand class names, each tried on every one",
         "<style>" + classRules + "</style><p class=\"" + classNames + "\">a",
         "<style>" + classRules.substr(0, keptClassRules) + "</style><p class=\"" + classNames + "\">a"},
        {"rules searching an attribute's value of a mebibyte",
         "<style>" + valueRules + "</style><p title=\"" + longValue + "\">a",
         "<style>" + valueRules.substr(0, keptValueRules) + "</style><p title=\"" + longValue + "\">a"},
        {"those rules over a short value", "<style>" + valueRules + "</style><p title=\"v\">a",
         "<style>" + valueRules + "</style><p title=\"v\">a"},
        {"those rules over a long value of another attribute",
         "<style>" + valueRules + "</style><p alt=\"" + longValue + "\">a",
         "<style>" + valueRules + "</style><p alt=\"" + longValue + "\">a"},
        {"those rules over an element of a few", "<style>" + classRules + "</style><p class=\"c1 c2\">a",
         "<style>" + classRules + "</style><p class=\"c1 c2\">a"},
        {"that selector after a comment holding a bracket",
         "<style>a{color:red}/*(*/.x div div div{color:blue}b{color:green}</style>" + divs,
         "<style>a{color:red}</style>" + divs},
        // litehtml takes the comments out one by one, each time moving the rest of the sheet.
        {"a style sheet of a hundred thousand comments",
         "<style>" + repeated("/**/", 100000) + "</style><p>a", "<style></style><p>a"},
        {"comments of a sheet as litehtml ends them, those that taking one out makes among them",
         "<style>a{color:red}/*\"*/b{color:blue}/" + std::string("/**/") + "*c{}*/p{}/*x</style><p>a",
         "<style>a{color:red}b{color:blue}p{}</style><p>a"},
        {"the same selector on a shallow page",
         "<style>a{color:red}.x div div div{color:blue}</style><div><div><div><div>深",
         "<style>a{color:red}.x div div div{color:blue}</style><div><div><div><div>深"},
        // The parser puts a page inside the html and body elements it adds, and a head before it.
        {"nesting past the bound", repeated("<div>", 300), repeated("<div>", 254)},
        {"elements past the bound", repeated("<p>a", 60000), repeated("<p>a", PageBounds::kMostElements - 3)},
        {"\"/>\", which the parser honours in drawings only", repeated("<div/>", 300),
         repeated("<div/>", 254)},
        {"a tag whose name ends at '=': an element, not a style sheet hiding the elements after it",
         "<style>" + chain + "</style><style=\"x>" + thirty, "<style></style><style=\"x>" + thirty},
        {"such a tag before a style sheet, which is bounded as one",
         "<style=\"x><style>" + chain + "</style>" + thirty, "<style=\"x><style></style>" + thirty},
        {"a comment the tokenizer ends at once", "<!--><style>" + chain + "</style>" + thirty,
         "<!--><style></style>" + thirty},
        {"a style sheet the parser reads whole where this reading sees a drawing's, ended by a tag",
         "<svg><foreignObject><style>/*<b>*/" + chain + "</style></foreignObject></svg>" + thirty, ""},
        {"inside a list of choices, a style sheet's tag is left out and the elements after it count",
         "<style>" + chain + "</style><select><style></select>" + thirty,
         "<style></style><select><style></select>" + thirty},
        {"words and spaces past the bound of text runs", repeated("a ", 150000), repeated("a ", 100000)},
        {"new lines under pre past that bound", "<pre>" + std::string(300000, '\n'),
         "<pre>" + std::string(200000, '\n')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageBounds::page(c.page, 256), c.bounded) << c.what;
    }
}

TEST(PageBounds, RulesPastTheBudgetAreLeftOut) {
    // A hundred thousand rules over a hundred paragraphs: each applies to every paragraph.
    std::string page = "<style>" + repeated("p{color:red}", 100000) + "</style>" + repeated("<p>a", 100);
    std::string bounded = PageBounds::page(page, 256);
    size_t kept = (bounded.find("</style>") - 7) / 12;
    EXPECT_GT(kept, 100u);
    EXPECT_LT(kept, 10000u);
    EXPECT_EQ(bounded.substr(bounded.find("</style>")), "</style>" + repeated("<p>a", 100));
}

TEST(PageBounds, TextRunsAreLitehtmlsWordsAndSpaces) {
    const std::vector<std::pair<const char*, size_t>> cases{
        {"", 0}, {"word", 1}, {"a  b", 4}, {"\n\n\n", 3}, {"中文字", 3}, {"ab中cd ", 4}, {"é à", 3}};
    for (const auto& [text, runs] : cases) {
        EXPECT_EQ(PageBounds::textRuns(text), runs) << text;
    }
}

TEST(PageBounds, CutsWhereTheParsersElementsPassTheBounds) {
    struct Case {
        const char* what;
        std::string page;
        // Bytes of the page that stay at least.
        size_t kept;
    };
    const std::string group = repeated("<span>ab ", 250) + repeated("</span>", 250);
    std::string copied = "<p>";
    for (int i = 0; i < 200; ++i) {
        copied += "<b class=c" + std::to_string(i) + ">";
    }
    copied += "</p>";
    const std::string formatting = "<p><b" + attributes(250) + ">";
    const std::vector<Case> cases{
        // Every text run looks its styles up through the 250 elements around it.
        {"words inside 250 open elements, 190 times", "<p>" + repeated(group, 190), 10 * group.size()},
        // The parser opens the 200 formatting elements again inside every paragraph.
        {"formatting elements the parser copies into every paragraph", copied + repeated("<p>x</p>", 1000),
         copied.size() + 20 * 8},
        // An open paragraph is ended by the next one's tag, the formatting element in it with it, which the
        // parser copies with its attributes into each paragraph after it.
        {"a formatting element's attributes copied into every paragraph", formatting + repeated("<p>x", 1000),
         formatting.size() + 390 * 4},
        {"and into every block after it", formatting + repeated("<div>x</div>", 1000),
         formatting.size() + 390 * 12},
        {"and into every item of a list", "<ul><li>" + formatting.substr(3) + repeated("<li>x", 1000),
         formatting.size() + 390 * 5},
    };
    for (const Case& c : cases) {
        std::string bounded = PageBounds::page(c.page, 256);
        EXPECT_LT(bounded.size(), c.page.size()) << c.what;
        EXPECT_GE(bounded.size(), c.kept) << c.what;
        EXPECT_EQ(c.page.substr(0, bounded.size()), bounded) << c.what;
    }
}
