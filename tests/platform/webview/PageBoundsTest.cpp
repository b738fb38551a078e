// A page is bounded before it is laid out: spans capped as browsers cap them, the page cut before a tag
// past the bounds of nesting, attributes or table cells, long words broken, and style sheets cut where
// their nesting or their rules' cost on this page passes the bound; ordinary pages come through whole.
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

std::string tagWithAttributes(int count) {
    std::string tag = "<p";
    for (int i = 0; i < count; ++i) {
        tag += " a" + std::to_string(i) + "=\"1>\"";
    }
    return tag + ">b</p>";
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
    const std::vector<Case> cases{
        {"an ordinary page", ordinary, ordinary},
        {"spans past the browsers' caps", "<table><tr><td colspan=1000000000 rowspan=\"99999999\">a</table>",
         "<table><tr><td colspan=1000 rowspan=\"65534\">a</table>"},
        {"tables of more cells than the bound", "<table>" + repeated(row, 300),
         "<table>" + repeated(row, PageBounds::kMostTableCells / 1000)},
        {"a tag of as many attributes as the bound", "<p>a</p>" + tagWithAttributes(256),
         "<p>a</p>" + tagWithAttributes(256)},
        {"a tag of more attributes", "<p>a</p>" + tagWithAttributes(257), "<p>a</p>"},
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
        {"the same selector on a shallow page",
         "<style>a{color:red}.x div div div{color:blue}</style><div><div><div><div>深",
         "<style>a{color:red}.x div div div{color:blue}</style><div><div><div><div>深"},
        {"nesting past the bound", repeated("<div>", 300), repeated("<div>", 256)},
        {"elements past the bound", repeated("<p>a", 60000), repeated("<p>a", PageBounds::kMostElements)},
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
